# One place for the compiler settings every target of the project shares.
add_library(thul_config INTERFACE)
target_compile_features(thul_config INTERFACE cxx_std_20)
target_compile_options(thul_config INTERFACE -Wall -Wextra -Wpedantic)
# CI builds with warnings as errors (scripts/build turns this on when CI=true), so the code
# stays warning-free; a developer's build only shows them.
option(THUL_WERROR "Treat compiler warnings as errors" OFF)
if(THUL_WERROR)
  target_compile_options(thul_config INTERFACE -Werror)
endif()
target_compile_definitions(thul_config INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# Fuzzing (clang only) instruments every target for coverage and checks memory and undefined
# behaviour; the fuzz programs are listed with thul_add_fuzz_target in tests/.
option(THUL_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
if(THUL_FUZZ)
  target_compile_options(thul_config INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(thul_config INTERFACE -fsanitize=address,undefined)
endif()
