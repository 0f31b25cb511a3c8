#!/usr/bin/env bash
# Pictures of every translated window in every language, and of the main window on a laptop's
# screen and a smaller one, for a look by eye before a change to the texts or the layout lands.
# Runs two tests under Xvfb with THUL_SHOTS set; needs a build. Not run by CTest.
# Usage: tests/language-shots.sh [folder]        (default: build/shots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${THUL_BUILD_DIR:-$root/build}
out=${1:-$build/shots}
mkdir -p "$out"
# A failing test still leaves its pictures; every run is made, the status tells of failures.
status=0
THUL_SHOTS="$out" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24" \
  "$build/tests/tst_shippedlanguages" pickTranslatesEveryWindow smallerWindowsFollowThePick \
  backToEnglish || status=1
for size in 1366x768 1280x720; do
  THUL_SHOTS="$out" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${size}x24" \
    "$build/tests/tst_screens" || status=1
done
echo "Pictures in $out"
exit $status
