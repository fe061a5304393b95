#pragma once
// The main window record: the window, its controls, the field colours and
// the events that wait to be handed to the event loop.
#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>

#include "ui/view.h"
#include "ui/win32/control_layout.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/gdi_handles.h"
#include "ui/win32/toggle_names.h"

struct ControlRecord {
  HWND window = nullptr;
  ControlKind kind = ControlKind::Caption;
  // Digit fields: a colour that was never set stays the system's.
  bool hasTextColour = false;
  COLORREF textColour = 0;
  COLORREF background = 0;
  BrushHandle backgroundBrush;  // none until a background is set
  // Picture toggles: the pictures and where the picture's top-left corner
  // sits in the control while the toggle is not held.
  HICON normalPicture = nullptr;
  HICON pressedPicture = nullptr;
  int pictureX = 0;
  int pictureY = 0;
};

struct MainWindowRecord {
  HWND window = nullptr;
  DisplayScale scale;  // the layout's 96-DPI distances on this display
  std::array<ControlRecord, kControlSlots> controls;  // indexed by control number
  std::deque<UiEvent> pending;  // oldest first
  HWND focusWhileInactive = nullptr;  // focused control, given back on activation
  AccessibleNames accessibleNames;    // the waveform toggles' names for screen readers
  void (*sessionEndReaction)() = nullptr;  // the controller's, run when the session ends
};

extern MainWindowRecord mainWindow;

// The record of an existing control; nullptr for any other number.
ControlRecord* findControl(int32_t control);
// The record of the control with this window; nullptr for any other window.
ControlRecord* findControl(HWND window);
