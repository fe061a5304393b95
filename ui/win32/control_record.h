#pragma once
// What the window layer keeps of each control it made: its window, its kind,
// the field colours and the toggles' pictures. The helpers that draw, colour,
// scale and name controls are handed these records (and the window, the
// scale) by the main window, so none of them reaches back into it.
#include <windows.h>

#include <array>
#include <cstdint>

#include "ui/win32/control_layout.h"
#include "ui/win32/gdi_handles.h"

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

// Indexed by control number; a slot with no window holds no control.
using ControlRecords = std::array<ControlRecord, kControlSlots>;

// The record of an existing control; nullptr for any other number.
ControlRecord* findControl(ControlRecords& controls, int32_t control);
const ControlRecord* findControl(const ControlRecords& controls, int32_t control);
// The record of the control with this window; nullptr for any other window.
ControlRecord* findControl(ControlRecords& controls, HWND window);
const ControlRecord* findControl(const ControlRecords& controls, HWND window);
