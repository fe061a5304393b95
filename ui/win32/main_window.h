#pragma once
// The main window record: the window, its controls, the field colours and
// the events that wait to be handed to the event loop. The main window hands
// its helpers the fields of the record each needs; only the view's operations
// (controls.cpp, event_wait.cpp, error_box.cpp), which the controller calls
// without a window of its own, read the record itself.
#include <windows.h>

#include <cstdint>
#include <deque>

#include "ui/view.h"
#include "ui/win32/control_record.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/toggle_names.h"

struct MainWindowRecord {
  HWND window = nullptr;
  DisplayScale scale;  // the layout's 96-DPI distances on this display
  ControlRecords controls;
  std::deque<UiEvent> pending;  // oldest first
  HWND focusWhileInactive = nullptr;  // focused control, given back on activation
  AccessibleNames accessibleNames;    // the waveform toggles' names for screen readers
  void (*sessionEndReaction)() = nullptr;  // the controller's, run when the session ends
};

extern MainWindowRecord mainWindow;

// The record of an existing control of the main window; nullptr for any
// other number.
ControlRecord* findControl(int32_t control);
// The record of the main window's control with this window; nullptr for any
// other window.
ControlRecord* findControl(HWND window);

// Lays the main window out again for `dpi` pixels per inch, as
// changeDisplayScale (dpi_change.h) says.
void changeDisplayScale(int dpi, const RECT* windowRect);
// The main window's answer to WM_DPICHANGED (kDpiChangedMessage).
LRESULT onDpiChanged(WPARAM wParam, LPARAM lParam);
