#include "ui/win32/pictures.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/images/picture_data.h"
#include "ui/view.h"
#include "ui/win32/gdi_handles.h"

namespace {

struct Picture {
  IconHandle icon;
  BitmapHandle bitmap;
};

// In the order they are made; there is no picture 9.
constexpr int kPictureNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17};

// Indexed by picture number.
std::array<Picture, 18> pictures;

uint32_t readU16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool isBmpFile(const PictureBlock& block) {
  return block.size >= 2 && block.data[0] == 'B' && block.data[1] == 'M';
}

bool isIcoFile(const PictureBlock& block) {
  constexpr uint32_t kIconType = 1;
  return block.size >= 6 && readU16(block.data) == 0 && readU16(block.data + 2) == kIconType;
}

// The first image of the icon directory, handed to the system as an icon
// resource: its colour image and transparency mask.
IconHandle iconFromIco(const PictureBlock& block) {
  constexpr size_t kDirectorySize = 6;
  constexpr size_t kEntrySize = 16;
  if (block.size < kDirectorySize + kEntrySize || readU16(block.data + 4) == 0) return IconHandle();
  const unsigned char* entry = block.data + kDirectorySize;
  const uint32_t imageSize = readU32(entry + 8);
  const uint32_t imageOffset = readU32(entry + 12);
  if (imageOffset > block.size || imageSize > block.size - imageOffset || imageSize == 0) return IconHandle();
  constexpr DWORD kIconFormatVersion = 0x00030000;
  // The system only reads the image; its signature merely lacks the const.
  auto* image = const_cast<unsigned char*>(block.data + imageOffset);
  return IconHandle(CreateIconFromResourceEx(image, imageSize, TRUE, kIconFormatVersion, kPictureSize,
                                             kPictureSize, LR_DEFAULTCOLOR));
}

// An uncompressed BMP file becomes a DIB section of the file's own depth.
BitmapHandle bitmapFromBmp(const PictureBlock& block) {
  constexpr size_t kFileHeaderSize = 14;
  constexpr size_t kInfoHeaderSize = 40;
  if (block.size < kFileHeaderSize + kInfoHeaderSize) return BitmapHandle();
  const uint32_t bitsOffset = readU32(block.data + 10);
  if (bitsOffset < kFileHeaderSize + kInfoHeaderSize || bitsOffset > block.size) return BitmapHandle();

  // Header and colour table, copied out so that the system sees them aligned.
  std::vector<unsigned char> info(block.data + kFileHeaderSize, block.data + bitsOffset);
  BITMAPINFOHEADER header;
  std::memcpy(&header, info.data(), sizeof(header));
  if (header.biSize < kInfoHeaderSize || header.biSize > info.size() || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1)
    return BitmapHandle();
  const int64_t rows = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  const int64_t stride = ((static_cast<int64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  const int64_t pixelBytes = stride * rows;
  if (pixelBytes <= 0 || pixelBytes > static_cast<int64_t>(block.size - bitsOffset)) return BitmapHandle();

  void* bits = nullptr;
  BitmapHandle bitmap(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                       DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return BitmapHandle();
  std::memcpy(bits, block.data + bitsOffset, static_cast<size_t>(pixelBytes));
  GdiFlush();
  return bitmap;
}

Picture pictureFromBlock(const PictureBlock& block) {
  Picture picture;
  if (block.data == nullptr) return picture;
  if (isBmpFile(block))
    picture.bitmap = bitmapFromBmp(block);
  else if (isIcoFile(block))
    picture.icon = iconFromIco(block);
  return picture;
}

const Picture* findPicture(int number) {
  if (number < 0 || number >= static_cast<int>(pictures.size())) return nullptr;
  return &pictures[static_cast<size_t>(number)];
}

}  // namespace

void loadPictures() {
  for (int number : kPictureNumbers) pictures[static_cast<size_t>(number)] = pictureFromBlock(pictureBlock(number));
}

void releasePictures() {
  for (Picture& picture : pictures) {
    picture.icon.reset();
    picture.bitmap.reset();
  }
}

HICON pictureIcon(int number) {
  const Picture* picture = findPicture(number);
  return picture ? picture->icon.get() : nullptr;
}

HBITMAP pictureBitmap(int number) {
  const Picture* picture = findPicture(number);
  return picture ? picture->bitmap.get() : nullptr;
}
