#include "ui/win32/picture_toggle.h"

#include "ui/win32/pictures.h"

namespace {

constexpr int kBorderInset = 2;  // at 96 DPI: the picture never covers the button's border

void drawPicture(const NMCUSTOMDRAW& draw, const ControlRecord& toggle, const DisplayScale& scale) {
  const LRESULT state = SendMessageW(draw.hdr.hwndFrom, BM_GETSTATE, 0, 0);
  const bool held = (state & BST_PUSHED) != 0;  // the mouse button is down on it
  const bool down = (state & BST_CHECKED) != 0;
  const HICON picture = (down || held) ? toggle.pressedPicture : toggle.normalPicture;
  if (picture == nullptr) return;

  const RECT& face = draw.rc;
  const int shift = held ? scale.scaled(1) : 0;  // follows the face as it is pressed in
  const int x = face.left + toggle.pictureX + shift;
  const int y = face.top + toggle.pictureY + shift;
  const int side = scale.pictureCanvas(kPictureSize);  // the icon was made at this size
  const int inset = scale.scaled(kBorderInset);

  const int saved = SaveDC(draw.hdc);
  IntersectClipRect(draw.hdc, face.left + inset, face.top + inset, face.right - inset, face.bottom - inset);
  // DI_NORMAL applies the icon's mask, so the face shows through.
  DrawIconEx(draw.hdc, x, y, picture, side, side, 0, nullptr, DI_NORMAL);
  RestoreDC(draw.hdc, saved);
}

}  // namespace

LRESULT customDrawPictureToggle(const NMCUSTOMDRAW& draw, const ControlRecord& toggle, const DisplayScale& scale) {
  switch (draw.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYPOSTPAINT;
    case CDDS_POSTPAINT:
      drawPicture(draw, toggle, scale);
      return CDRF_DODEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}
