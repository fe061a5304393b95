#include "ui/win32/field_colours.h"

namespace {
COLORREF colourRef(Rgb colour) { return RGB(colour.r, colour.g, colour.b); }
}  // namespace

void setTextColourOf(ControlRecord& field, Rgb colour) {
  field.textColour = colourRef(colour);
  field.hasTextColour = true;
  if (field.window) InvalidateRect(field.window, nullptr, TRUE);
}

void setBackgroundOf(ControlRecord& field, Rgb colour) {
  const COLORREF ref = colourRef(colour);
  // Both fields share one background; the brush is made once for it.
  if (!mainWindow.fieldBrush || mainWindow.fieldBrushColour != ref) {
    mainWindow.fieldBrush.reset(CreateSolidBrush(ref));
    mainWindow.fieldBrushColour = ref;
  }
  field.background = ref;
  field.hasBackground = true;
  if (field.window) InvalidateRect(field.window, nullptr, TRUE);
}

LRESULT fieldColours(HDC dc, HWND control, LRESULT systemBrush) {
  const ControlRecord* field = findControl(control);
  if (field == nullptr || field->kind != ControlKind::DigitField) return systemBrush;
  if (field->hasTextColour) SetTextColor(dc, field->textColour);
  if (!field->hasBackground || !mainWindow.fieldBrush) return systemBrush;
  SetBkColor(dc, field->background);
  return reinterpret_cast<LRESULT>(mainWindow.fieldBrush.get());
}
