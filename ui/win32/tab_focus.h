#pragma once
// Tab and Shift+Tab move the keyboard focus through the controls that take
// it, in creation order, wrapping at both ends.
#include <windows.h>

// True for a Tab key press meant for the main window or one of its controls.
bool isTabKey(const MSG& message);
void moveFocus(bool backwards);
