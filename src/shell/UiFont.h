#pragma once

#include "dialogs/DialogLook.h"

// The main window uses the dialogs' Tahoma with its fallbacks.
inline QFont tahoma(int pixelSize, bool bold = false) { return DialogLook::font(pixelSize, bold); }
