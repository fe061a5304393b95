/*
 * Builds GDI icons and bitmaps from the embedded ICO and BMP blocks for one display scale and
 * keeps the set in use in a single file-level variable. A block is told apart by its leading
 * bytes, its headers are checked against its size, its pixel rows are scaled, and only then is a
 * system object made. A block that fails a check leaves its handle empty, so the lookups give
 * nullptr for it. The lookups find nothing until loadPictures or replacePictures has put a set in
 * place.
 */
#include "ui/win32/pictures.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ui/images/picture_data.h"
#include "ui/images/scaled_pixels.h"
#include "ui/view.h"
#include "ui/win32/display_scale.h"
#include "ui/win32/gdi_handles.h"
#include "ui/win32/window_placement.h"

namespace {

// In the order they are made; there is no picture 9.
constexpr int kPictureNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17};

// The set in use owns its handles; what pictureIcon and pictureBitmap return is borrowed from it.
PictureSet pictures;

// Little-endian, read byte by byte, so `p` needs no alignment: 0x10 0x01 gives 0x0110, or 272.
uint32_t readU16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const unsigned char* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The pixel rows of a picture of width x height on this display: repeated by
// the whole factor that fits its scaled place and centred there; unchanged at
// 96 pixels per inch.
PixelRows rowsForDisplay(PixelRows rows, const DisplayScale& scale) {
  const int canvasWidth = scale.pictureCanvas(rows.width);
  const int canvasHeight = scale.pictureCanvas(rows.height);
  if (canvasWidth == rows.width && canvasHeight == rows.height) return rows;
  // A 16 x 16 picture on a 40 x 40 canvas is doubled to 32 x 32, which leaves a margin of 4 pixels
  // on each side.
  const int factor = wholeFactorThatFits(rows.width, rows.height, canvasWidth, canvasHeight);
  return scaledPixelRows(rows, factor, canvasWidth, canvasHeight);
}

// Copies `height` whole rows without a bounds check, so the caller must first have compared that
// many bytes with the block's size.
PixelRows rowsAt(const unsigned char* bits, int width, int height, int bitsPerPixel, bool bottomUp) {
  PixelRows rows;
  rows.width = width;
  rows.height = height;
  rows.bitsPerPixel = bitsPerPixel;
  rows.bottomUp = bottomUp;
  rows.bits.assign(bits, bits + rowStride(width, bitsPerPixel) * static_cast<size_t>(height));
  return rows;
}

// An icon image (header, colour table, colour rows, mask rows) made for this
// display; empty when the image is not one this program carries.
std::vector<unsigned char> iconImageForDisplay(const unsigned char* image, uint32_t size, const DisplayScale& scale) {
  constexpr uint32_t kInfoHeaderSize = 40;
  if (size < kInfoHeaderSize) return {};
  BITMAPINFOHEADER header;
  std::memcpy(&header, image, sizeof(header));
  const int width = header.biWidth;
  const int height = header.biHeight / 2;  // colour rows, then as many mask rows
  const int depth = header.biBitCount;
  if (header.biSize < kInfoHeaderSize || header.biSize > size || header.biCompression != BI_RGB || width <= 0 ||
      width > 256 || height <= 0 || height > 256 || (depth != 1 && depth != 4 && depth != 8))
    return {};
  // A biClrUsed of 0 means a full colour table: depth 4 gives 16 entries of 4 bytes, 64 bytes in
  // all.
  const size_t paletteBytes = 4 * (header.biClrUsed != 0 ? header.biClrUsed : (1u << depth));
  const size_t colourOffset = header.biSize + paletteBytes;
  const size_t colourBytes = rowStride(width, depth) * static_cast<size_t>(height);
  const size_t maskBytes = rowStride(width, 1) * static_cast<size_t>(height);
  // A 16 x 16 image of depth 4 with a full table needs 40 + 64 + 128 + 64 = 296 bytes, its rows
  // being padded to 4 bytes.
  if (paletteBytes > 4 * 256 || colourOffset + colourBytes + maskBytes > size) return {};

  // Colour and mask have the same width and height and go through the same scaling, so each mask
  // bit still lies over its colour pixel.
  const PixelRows colour = rowsForDisplay(rowsAt(image + colourOffset, width, height, depth, true), scale);
  const PixelRows mask = rowsForDisplay(rowsAt(image + colourOffset + colourBytes, width, height, 1, true), scale);
  if (colour.bits.empty() || mask.bits.empty()) return {};

  std::vector<unsigned char> out(image, image + colourOffset);
  BITMAPINFOHEADER scaledHeader = header;
  scaledHeader.biWidth = colour.width;
  // The height in an icon image counts the mask rows too: 32 colour rows are written as 64.
  scaledHeader.biHeight = 2 * colour.height;
  scaledHeader.biSizeImage = static_cast<DWORD>(colour.bits.size() + mask.bits.size());
  std::memcpy(out.data(), &scaledHeader, sizeof(scaledHeader));
  out.insert(out.end(), colour.bits.begin(), colour.bits.end());
  out.insert(out.end(), mask.bits.begin(), mask.bits.end());
  return out;
}

bool isBmpFile(const PictureBlock& block) {
  return block.size >= 2 && block.data[0] == 'B' && block.data[1] == 'M';
}

// The type word keeps cursor files out: they share this layout but carry type 2.
bool isIcoFile(const PictureBlock& block) {
  constexpr uint32_t kIconType = 1;
  return block.size >= 6 && readU16(block.data) == 0 && readU16(block.data + 2) == kIconType;
}

// The first image of the icon directory, handed to the system as an icon
// resource: its colour image and transparency mask.
IconHandle iconFromIco(const PictureBlock& block, const DisplayScale& scale) {
  constexpr size_t kDirectorySize = 6;
  constexpr size_t kEntrySize = 16;
  if (block.size < kDirectorySize + kEntrySize || readU16(block.data + 4) == 0) return IconHandle();
  const unsigned char* entry = block.data + kDirectorySize;
  const uint32_t imageSize = readU32(entry + 8);
  const uint32_t imageOffset = readU32(entry + 12);
  // The offset is compared first, so the subtraction cannot wrap; the sum of the two 32-bit values
  // could.
  if (imageOffset > block.size || imageSize > block.size - imageOffset || imageSize == 0) return IconHandle();
  // Scaled here, pixel by pixel, so that the system never has to stretch it.
  const std::vector<unsigned char> image = iconImageForDisplay(block.data + imageOffset, imageSize, scale);
  if (image.empty()) return IconHandle();
  // This equals the width of the scaled image only because every icon starts out kPictureSize
  // pixels wide.
  const int side = scale.pictureCanvas(kPictureSize);
  return IconHandle(createIconObject(image.data(), static_cast<DWORD>(image.size()), side));
}

// An uncompressed BMP file becomes a DIB section of the file's own depth,
// made for this display.
BitmapHandle bitmapFromBmp(const PictureBlock& block, const DisplayScale& scale) {
  constexpr size_t kFileHeaderSize = 14;
  constexpr size_t kInfoHeaderSize = 40;
  if (block.size < kFileHeaderSize + kInfoHeaderSize) return BitmapHandle();
  const uint32_t bitsOffset = readU32(block.data + 10);
  // The lower bound guarantees that `info` holds at least the 40 bytes copied into `header` below.
  if (bitsOffset < kFileHeaderSize + kInfoHeaderSize || bitsOffset > block.size) return BitmapHandle();

  // Header and colour table, copied out so that the system sees them aligned.
  std::vector<unsigned char> info(block.data + kFileHeaderSize, block.data + bitsOffset);
  BITMAPINFOHEADER header;
  std::memcpy(&header, info.data(), sizeof(header));
  if (header.biSize < kInfoHeaderSize || header.biSize > info.size() || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1)
    return BitmapHandle();
  // A negative height marks rows stored from the top down. It is widened before the sign changes,
  // as the lowest 32-bit value has no positive counterpart.
  const int64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so 16
  // bytes.
  const int64_t stride = ((static_cast<int64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  const int64_t pixelBytes = stride * rows;
  if (pixelBytes <= 0 || pixelBytes > static_cast<int64_t>(block.size - bitsOffset)) return BitmapHandle();
  if (header.biWidth > 4096 || rows > 4096) return BitmapHandle();

  const PixelRows shown = rowsForDisplay(
      rowsAt(block.data + bitsOffset, header.biWidth, static_cast<int>(rows), header.biBitCount, header.biHeight > 0),
      scale);
  if (shown.bits.empty()) return BitmapHandle();
  header.biWidth = shown.width;
  // The sign is kept because the rows were scaled in their stored order; losing it would turn a
  // top-down picture upside down.
  header.biHeight = header.biHeight > 0 ? shown.height : -shown.height;
  header.biSizeImage = static_cast<DWORD>(shown.bits.size());
  std::memcpy(info.data(), &header, sizeof(header));

  void* bits = nullptr;
  // `bits` points into the bitmap's own memory, so it is not freed separately.
  BitmapHandle bitmap(createBitmapObject(*reinterpret_cast<const BITMAPINFO*>(info.data()), &bits));
  if (!bitmap || bits == nullptr) return BitmapHandle();
  std::memcpy(bits, shown.bits.data(), shown.bits.size());
  GdiFlush();
  return bitmap;
}

// At most one of the two handles is filled; an absent or unrecognised block leaves both empty.
Picture pictureFromBlock(const PictureBlock& block, const DisplayScale& scale) {
  Picture picture;
  if (block.data == nullptr) return picture;
  if (isBmpFile(block))
    picture.bitmap = bitmapFromBmp(block, scale);
  else if (isIcoFile(block))
    picture.icon = iconFromIco(block, scale);
  return picture;
}

// Number 9 is in range and finds a Picture with empty handles; -1 and 18 find nullptr.
const Picture* findPicture(int number) {
  if (number < 0 || number >= static_cast<int>(pictures.byNumber.size())) return nullptr;
  return &pictures.byNumber[static_cast<size_t>(number)];
}

}  // namespace

// Works on a local set, so the pictures in use stay untouched until replacePictures is called.
PictureSet makePictureSet(int dpi) {
  PictureSet made;
  made.dpi = dpi;
  const DisplayScale scale{dpi};
  for (int number : kPictureNumbers)
    made.byNumber[static_cast<size_t>(number)] = pictureFromBlock(pictureBlock(number), scale);
  return made;
}

// The caller must hold on to the result while controls still show the old pictures, since it now
// owns their handles.
PictureSet replacePictures(PictureSet next) { return std::exchange(pictures, std::move(next)); }

void loadPictures() { pictures = makePictureSet(openingDpi()); }

void releasePictures() { pictures = PictureSet(); }

HICON pictureIcon(int number) {
  const Picture* picture = findPicture(number);
  return picture ? picture->icon.get() : nullptr;
}

HBITMAP pictureBitmap(int number) {
  const Picture* picture = findPicture(number);
  return picture ? picture->bitmap.get() : nullptr;
}
