#pragma once
// Tab and Shift+Tab move the keyboard focus through the controls that take
// it, in creation order, wrapping at both ends.
#include <windows.h>

#include "ui/win32/control_record.h"

// True for a Tab key press meant for `window` or one of its controls.
bool isTabKey(const MSG& message, HWND window);
// Moves the focus on to the next (or previous) control of `controls` that
// takes it; `window`'s focus cue shows from then on.
void moveFocus(bool backwards, const ControlRecords& controls, HWND window);
