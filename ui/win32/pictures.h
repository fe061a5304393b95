#pragma once
// The built-in pictures, made once at start-up from their ICO and BMP blocks.
#include <windows.h>

// The icon of picture `number`; nullptr when it is no icon or was not made.
HICON pictureIcon(int number);
// The bitmap of picture `number`; nullptr when it is no bitmap or was not made.
HBITMAP pictureBitmap(int number);

// Every icon is 16 x 16 pixels at 96 pixels per inch; on a denser display its
// place grows like the layout (DisplayScale::pictureCanvas).
constexpr int kPictureSize = 16;
