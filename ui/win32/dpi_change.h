#pragma once
// The panel laid out again when its window's scale changes. Windows sends
// WM_DPICHANGED to a per-monitor aware window that moves to a monitor of
// another scale, or whose monitor's scale the user changes, with the new
// pixels per inch and the window rectangle it suggests for them (the
// layout's client area at that scale, with the frame around it): the new
// pixels per inch in both halves of wParam, a pointer to the rectangle in
// lParam.
#include <windows.h>

#include "ui/win32/control_record.h"
#include "ui/win32/display_scale.h"

constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, which the XP headers lack

// Makes the fonts and pictures again for `dpi` pixels per inch, takes that
// scale into `scale`, gives every control of `controls` its place, size, font
// and pictures at that scale by the start-up rule, releases the old fonts and
// pictures, and puts `window` at `windowRect` (screen coordinates; none: where
// it is). Texts, states, colours and focus stay as they are. A dpi outside
// the usable range changes nothing.
void changeDisplayScale(int dpi, const RECT* windowRect, HWND window, DisplayScale& scale, ControlRecords& controls);
