#pragma once
// The built-in pictures, made from their ICO and BMP blocks for one scale:
// at start-up, and again whenever the window's scale changes.
#include <windows.h>

#include <array>

#include "ui/win32/gdi_handles.h"

struct Picture {
  IconHandle icon;
  BitmapHandle bitmap;
};

struct PictureSet {
  int dpi = 0;                      // the pixels per inch they were made for
  std::array<Picture, 18> byNumber;  // there is no picture 9
};

// The pictures of a layout at `dpi` pixels per inch.
PictureSet makePictureSet(int dpi);
// Puts `next` in the place of the pictures in use and hands those back, to
// be released once no control shows them.
PictureSet replacePictures(PictureSet next);

// The icon of picture `number`; nullptr when it is no icon or was not made.
HICON pictureIcon(int number);
// The bitmap of picture `number`; nullptr when it is no bitmap or was not made.
HBITMAP pictureBitmap(int number);

// Every icon is 16 x 16 pixels at 96 pixels per inch; on a denser display its
// place grows like the layout (DisplayScale::pictureCanvas).
constexpr int kPictureSize = 16;
