#pragma once
// The layout, the pictures and their offsets are drawn up for a display of
// 96 pixels per inch. The program is per-monitor DPI aware (see its
// manifest): the system does not stretch its window, so on a denser display
// every distance is scaled here, as the fonts are, by the pixels per inch of
// the monitor the window is on, and scaled again when that changes.
#include <windows.h>

constexpr int kLayoutDpi = 96;

// Pixels per inch the panel lays itself out at; any other value (none that a
// display setting gives) is not taken.
constexpr int kLowestDpi = kLayoutDpi / 4;
constexpr int kHighestDpi = kLayoutDpi * 10;
constexpr bool usableDpi(int dpi) { return dpi >= kLowestDpi && dpi <= kHighestDpi; }

// The system's pixels per inch (LOGPIXELSY of the screen), the scale the
// system's own stock objects are made for; 96 when the screen cannot be
// asked. Fixed for the life of the process.
int systemDpi();

struct DisplayScale {
  int dpi = kLayoutDpi;
  // A distance of the 96-DPI layout on this display, rounded to the nearest pixel.
  int scaled(int layoutPixels) const { return MulDiv(layoutPixels, dpi, kLayoutDpi); }
  // The side of the place a picture of `pictureSize` takes: scaled like the
  // layout, and never smaller than the picture itself.
  int pictureCanvas(int pictureSize) const {
    const int canvas = scaled(pictureSize);
    return canvas > pictureSize ? canvas : pictureSize;
  }
};

inline DisplayScale systemDisplayScale() { return DisplayScale{systemDpi()}; }
