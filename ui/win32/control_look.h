#pragma once
// What a control takes from the layout's scale, alike when it is made and
// whenever the scale changes: its place and size, its font, and for the
// picture controls their pictures and where the picture sits.
#include "ui/win32/control_layout.h"
#include "ui/win32/control_record.h"
#include "ui/win32/display_scale.h"

// A control's place in the client area, in pixels at some scale.
struct ControlPlace {
  int x, y, width, height;
};

ControlPlace scaledPlace(const ControlRow& row, const DisplayScale& scale);

// Gives the control of `row` the font and pictures now in use, made for
// `scale`, and repaints what they change. A font or picture that was not
// made leaves the control with the system font or without a picture.
void applyScaledLook(const ControlRow& row, const DisplayScale& scale, ControlRecord& record);
