#include "ui/win32/dpi_change.h"

#include "ui/win32/control_look.h"
#include "ui/win32/fonts.h"
#include "ui/win32/pictures.h"

void changeDisplayScale(int dpi, const RECT* windowRect, HWND window, DisplayScale& scale, ControlRecords& controls) {
  if (!usableDpi(dpi)) return;
  scale = DisplayScale{dpi};
  // The fonts and pictures in use until now go when this block ends, once no
  // control holds them any more.
  const FontSet oldFonts = replaceFonts(makeFontSet(dpi));
  const PictureSet oldPictures = replacePictures(makePictureSet(dpi));
  constexpr UINT kKeepOrderAndFocus = SWP_NOZORDER | SWP_NOACTIVATE;
  for (const ControlRow& row : kControlLayout) {
    ControlRecord* record = findControl(controls, row.id);
    if (record == nullptr) continue;
    applyScaledLook(row, scale, *record);
    const ControlPlace place = scaledPlace(row, scale);
    SetWindowPos(record->window, nullptr, place.x, place.y, place.width, place.height, kKeepOrderAndFocus);
  }
  if (window == nullptr) return;
  if (windowRect != nullptr)
    SetWindowPos(window, nullptr, windowRect->left, windowRect->top, windowRect->right - windowRect->left,
                 windowRect->bottom - windowRect->top, kKeepOrderAndFocus);
  // A frame paints only its lines, not what lies inside them: the old ones
  // would stay. The window, without WS_CLIPCHILDREN, is painted again whole,
  // every control with it.
  InvalidateRect(window, nullptr, TRUE);
}
