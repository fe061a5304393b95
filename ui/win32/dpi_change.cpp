#include "ui/win32/dpi_change.h"

#include "ui/win32/control_look.h"
#include "ui/win32/fonts.h"
#include "ui/win32/main_window.h"
#include "ui/win32/pictures.h"

void changeDisplayScale(int dpi, const RECT* windowRect) {
  if (!usableDpi(dpi)) return;
  mainWindow.scale = DisplayScale{dpi};
  // The fonts and pictures in use until now go when this block ends, once no
  // control holds them any more.
  const FontSet oldFonts = replaceFonts(makeFontSet(dpi));
  const PictureSet oldPictures = replacePictures(makePictureSet(dpi));
  constexpr UINT kKeepOrderAndFocus = SWP_NOZORDER | SWP_NOACTIVATE;
  for (const ControlRow& row : kControlLayout) {
    ControlRecord* record = findControl(row.id);
    if (record == nullptr) continue;
    applyScaledLook(row, *record);
    const ControlPlace place = scaledPlace(row, mainWindow.scale);
    SetWindowPos(record->window, nullptr, place.x, place.y, place.width, place.height, kKeepOrderAndFocus);
  }
  if (mainWindow.window == nullptr) return;
  if (windowRect != nullptr)
    SetWindowPos(mainWindow.window, nullptr, windowRect->left, windowRect->top, windowRect->right - windowRect->left,
                 windowRect->bottom - windowRect->top, kKeepOrderAndFocus);
  // A frame paints only its lines, not what lies inside them: the old ones
  // would stay. The window, without WS_CLIPCHILDREN, is painted again whole,
  // every control with it.
  InvalidateRect(mainWindow.window, nullptr, TRUE);
}

LRESULT onDpiChanged(WPARAM wParam, LPARAM lParam) {
  // Both halves of wParam hold the same value; the fonts go by the vertical one.
  changeDisplayScale(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
  return 0;
}
