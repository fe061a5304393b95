#pragma once
// Where the main window opens, and at which scale.
#include <windows.h>

#include "ui/win32/display_scale.h"

// The pixels per inch of the monitor the window opens on; the system's where
// that cannot be told or is not usable.
int openingDpi();

// The window's outer rectangle at start-up, for a layout at `scale`: its
// top-left corner where the layout puts it on a display of the system's
// scale (the monitor is found from it before its scale is known), its client
// area the layout's at `scale`, with the frame of that scale around it.
RECT openingWindowRect(const DisplayScale& scale);
