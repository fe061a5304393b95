/*
 * Enlarges a bitmap by whole-number pixel repetition and centres it on a canvas of the same depth
 * and row order. The work goes pixel by pixel through a matching reader and writer that hide bit
 * packing, row padding and stored row order. Values are copied raw, so palette indices stay valid
 * with the source's palette. A refused input comes back as a PixelRows with empty bits.
 */
#include "ui/images/scaled_pixels.h"

namespace {

// Guards the switches below, whose default case treats any other depth as 32 bits.
bool knownDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

// Row `y` counted from the top, as stored.
std::size_t storedRow(const PixelRows& rows, int y) {
  // With height 4 and bottomUp set, y = 0 gives stored row 3.
  return static_cast<std::size_t>(rows.bottomUp ? rows.height - 1 - y : y);
}

// A pixel's value: a palette index, or the bytes of a 24- or 32-bit colour.
uint32_t readPixel(const PixelRows& rows, int x, int y) {
  const uint8_t* row = rows.bits.data() + storedRow(rows, y) * rowStride(rows.width, rows.bitsPerPixel);
  switch (rows.bitsPerPixel) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
    case 8:
      return row[x];
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    default:
      // The top byte is widened to unsigned before the shift, because 24 places would push a plain
      // int into its sign bit.
      return row[4 * x] | (row[4 * x + 1] << 8) | (static_cast<uint32_t>(row[4 * x + 2]) << 16) |
             (static_cast<uint32_t>(row[4 * x + 3]) << 24);
  }
}

// Below 8 bits, neighbouring pixels share a byte, so those cases change just their own bits and
// keep the rest.
void writePixel(PixelRows& rows, int x, int y, uint32_t value) {
  uint8_t* row = rows.bits.data() + storedRow(rows, y) * rowStride(rows.width, rows.bitsPerPixel);
  switch (rows.bitsPerPixel) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
      row[x / 8] = static_cast<uint8_t>(value != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4: {
      const int shift = x % 2 == 0 ? 4 : 0;
      row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xFu << shift)) | ((value & 0xFu) << shift));
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 24:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<uint8_t>(value >> (8 * i));
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(value >> (8 * i));
      break;
  }
}

}  // namespace

std::size_t rowStride(int width, int bitsPerPixel) {
  // Rounds the row's bits up to whole 32-bit units: 29 pixels at 24 bits are 696 bits, giving 22
  // units or 88 bytes.
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
}

int wholeFactorThatFits(int width, int height, int canvasWidth, int canvasHeight) {
  if (width <= 0 || height <= 0) return 1;
  const int across = canvasWidth / width;
  const int down = canvasHeight / height;
  const int factor = across < down ? across : down;
  // A canvas smaller than the picture divides to 0, which is raised to 1; scaledPixelRows then
  // refuses that canvas.
  return factor < 1 ? 1 : factor;
}

PixelRows scaledPixelRows(const PixelRows& source, int factor, int canvasWidth, int canvasHeight) {
  PixelRows out;
  // The sizes are tested before rowStride runs, since a negative width would turn into a huge
  // unsigned number there.
  if (!knownDepth(source.bitsPerPixel) || source.width <= 0 || source.height <= 0 || factor < 1 ||
      source.bits.size() < rowStride(source.width, source.bitsPerPixel) * static_cast<std::size_t>(source.height))
    return out;
  const int drawnWidth = source.width * factor;
  const int drawnHeight = source.height * factor;
  if (canvasWidth < drawnWidth || canvasHeight < drawnHeight) return out;

  out.width = canvasWidth;
  out.height = canvasHeight;
  out.bitsPerPixel = source.bitsPerPixel;
  out.bottomUp = source.bottomUp;
  out.bits.assign(rowStride(canvasWidth, source.bitsPerPixel) * static_cast<std::size_t>(canvasHeight), 0);

  // Drawing 29 pixels on a canvas of 44 leaves 15, so 7 go to the left and 8 to the right.
  const int left = (canvasWidth - drawnWidth) / 2;
  const int top = (canvasHeight - drawnHeight) / 2;
  const uint32_t margin = readPixel(source, 0, 0);
  for (int y = 0; y < canvasHeight; ++y) {
    for (int x = 0; x < canvasWidth; ++x) {
      const bool inside = x >= left && x < left + drawnWidth && y >= top && y < top + drawnHeight;
      // Division maps each block back to one source pixel: with left 7 and factor 2, x = 7 and 8
      // read column 0, and 9 and 10 read column 1.
      writePixel(out, x, y, inside ? readPixel(source, (x - left) / factor, (y - top) / factor) : margin);
    }
  }
  return out;
}
