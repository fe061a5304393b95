/*
 * Keeps a digit field's colours in its record until the field asks for them: each setter
 * invalidates the window, and the repaint brings the request that fieldColours answers.
 */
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
  field.background = colourRef(colour);
  // reset deletes the previous brush before the record takes ownership of the new one.
  field.backgroundBrush.reset(CreateSolidBrush(field.background));
  if (field.window) InvalidateRect(field.window, nullptr, TRUE);
}

LRESULT fieldColours(HDC dc, const ControlRecord* field, LRESULT systemBrush) {
  if (field == nullptr || field->kind != ControlKind::DigitField) return systemBrush;
  if (field->hasTextColour) SetTextColor(dc, field->textColour);
  // A text colour set alone still takes effect, over the system's brush.
  if (!field->backgroundBrush) return systemBrush;
  SetBkColor(dc, field->background);
  return reinterpret_cast<LRESULT>(field->backgroundBrush.get());
}
