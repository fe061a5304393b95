#pragma once
// Pictures on a display denser than 96 pixels per inch: every pixel of the
// picture is repeated a whole number of times across and down, so that the
// pixel art stays sharp, and the result is centred on a canvas of the
// picture's size scaled like the layout. Portable; works on the pixel rows
// of a device-independent bitmap as ICO and BMP files store them.
#include <cstddef>
#include <cstdint>
#include <vector>

// Pixel rows of a device-independent bitmap: each row padded to a multiple of
// four bytes; `bottomUp`: the first stored row is the picture's bottom row.
struct PixelRows {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 1, 4, 8, 24 or 32
  bool bottomUp = true;
  std::vector<uint8_t> bits;
};

// Bytes of one stored row.
std::size_t rowStride(int width, int bitsPerPixel);

// The largest whole factor (at least 1) by which a width x height picture
// still fits a canvas of canvasWidth x canvasHeight.
int wholeFactorThatFits(int width, int height, int canvasWidth, int canvasHeight);

// `source` with every pixel repeated `factor` times across and down, centred
// on a canvas of canvasWidth x canvasHeight (each at least the scaled
// picture's size); the canvas around it takes the value of the picture's
// top-left pixel. Odd leftovers put the extra pixel right of and below the
// picture. Empty bits when `source` is not well formed.
PixelRows scaledPixelRows(const PixelRows& source, int factor, int canvasWidth, int canvasHeight);
