#include "ui/win32/control_look.h"

#include "ui/win32/fonts.h"
#include "ui/win32/pictures.h"

ControlPlace scaledPlace(const ControlRow& row, const DisplayScale& scale) {
  return ControlPlace{scale.scaled(row.x), scale.scaled(row.y), scale.scaled(row.width), scale.scaled(row.height)};
}

void applyScaledLook(const ControlRow& row, const DisplayScale& scale, ControlRecord& record) {
  switch (row.kind) {
    case ControlKind::PictureToggle:
      record.normalPicture = pictureIcon(row.normalPicture);
      record.pressedPicture = pictureIcon(row.pressedPicture);
      // Centred as on a 96-DPI display, that offset scaled like the layout.
      record.pictureX = scale.scaled((row.width - kPictureSize) / 2);
      record.pictureY = scale.scaled((row.height - kPictureSize) / 2);
      InvalidateRect(record.window, nullptr, FALSE);
      break;
    case ControlKind::PictureDisplay:
      // The display never owns its picture: the one it showed is released by
      // whoever made it.
      SendMessageW(record.window, STM_SETIMAGE, IMAGE_BITMAP,
                   reinterpret_cast<LPARAM>(pictureBitmap(row.normalPicture)));
      break;
    default:
      if (row.font != kNoFont)
        SendMessageW(record.window, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(row.font)), TRUE);
      break;
  }
}
