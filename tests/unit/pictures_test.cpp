// The built-in pictures, read back from the embedded blocks with a small ICO
// and BMP reader of this test's own.
#include "ui/images/picture_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Row 0 at the top. X: line colour, o: highlight, dot: transparent.
const char* const kSine[16] = {
    "................", "...XX...........", "..XXXX..........", ".XXXXXX.........",
    "XXX..XX.........", "XX...XXX........", "X.....XX........", "......XXX......X",
    ".......XX.....XX", ".......XX....XXX", ".......XXX...XX.", "........XX..XXX.",
    "........XXXXXX..", ".........XXXX...", "..........XX....", "................",
};
const char* const kTriangle[16] = {
    "................", "................", "................", "........X.......",
    ".......XXX......", "......XXXXX.....", ".....XXX.XXX....", "....XXX...XXX...",
    "...XXX.....XX...", "..XXX.......XX..", ".XXX........XXX.", "XXX..........XXX",
    "XX............XX", "................", "................", "................",
};
const char* const kSawtooth[16] = {
    "................", "................", "...........XXX..", "..........XXXX..",
    ".........XXXXX..", "........XXX.XX..", ".......XXX..XX..", "......XXX...XX..",
    ".....XXX....XX..", "....XXX.....XX..", "...XXX......XX..", "..XXX.......XX..",
    "XXXX........XXXX", "XXX.........XXXX", "................", "................",
};
// The one shape with highlight pixels. Line, highlight and the black under transparent pixels need
// three palette entries, one more than a 1-bit picture has, so this shape goes with the 4-bit
// pictures.
const char* const kSquare[16] = {
    "................", "................", ".....oooooooo...", "....XXXXXXXXo...",
    "....XXXXXXXXo...", "....XXo...XXo...", "....XXo...XXo...", "....XXo...XXo...",
    "....XXo...XXo...", "....XXo...XXo...", "....XXo...XXo...", ".oooXXo...XXoooo",
    "XXXXXX....XXXXXX", "XXXXXX....XXXXXX", "................", "................",
};

// Red comes first here, while the blocks store blue first, so the code that fills a Colour from a
// block reads its three bytes in reverse.
struct Colour {
  int r, g, b;
  bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};
// Found by gtest through the type's namespace, so a failed colour comparison prints the channels
// and not raw bytes.
std::ostream& operator<<(std::ostream& os, const Colour& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Colour kGrey{154, 150, 150};
const Colour kRed{239, 12, 12};
const Colour kHighlight{192, 192, 192};
const Colour kBlack{0, 0, 0};
const Colour kWhite{255, 255, 255};

// There is no bounds check here or in the readers built on it: a test must assert the block's data
// and size before reading.
unsigned u8(const PictureBlock& b, std::size_t at) { return b.data[at]; }
// Low byte first, as ICO and BMP store their numbers: the bytes 0x36 0x00 give 54.
unsigned u16(const PictureBlock& b, std::size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }
uint32_t u32(const PictureBlock& b, std::size_t at) {
  return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}
// For the fields the format defines as signed. In a BMP header the sign of the height tells the
// row order, so it must not be read as unsigned.
int32_t s32(const PictureBlock& b, std::size_t at) { return static_cast<int32_t>(u32(b, at)); }

// A block without data gives an empty vector, so a size check after the call still catches a
// missing picture.
std::vector<unsigned char> bytesOf(const PictureBlock& b) {
  return std::vector<unsigned char>(b.data, b.data + b.size);
}

// One 16 x 16 icon image as the window system would see it.
struct Icon {
  int bits = 0;
  std::vector<Colour> palette;
  int index[16][16] = {};        // [row from the top][column]
  bool transparent[16][16] = {};
};

// Checks the ICO file structure and decodes its single image. The block's
// size must already be known to be right.
Icon readIcon(const PictureBlock& b, int bits) {
  Icon icon;
  icon.bits = bits;
  // 2 palette entries for a 1-bit picture, 16 for a 4-bit one.
  const int colours = 1 << bits;
  // Rows are padded to whole 32-bit units: 16 pixels of 1 bit take 4 bytes, 16 pixels of 4 bits
  // take 8.
  const std::size_t colourStride = (16 * bits + 31) / 32 * 4;
  // The mask has 1 bit per pixel whatever the colour depth, so its 16 bits are padded to 4 bytes.
  const std::size_t maskStride = 4;
  const std::size_t paletteAt = 6 + 16 + 40;
  const std::size_t colourAt = paletteAt + 4 * colours;
  const std::size_t maskAt = colourAt + 16 * colourStride;
  // With 1 bit the parts end at 62 + 8 + 64 + 64 = 198 bytes, with 4 bits at 62 + 64 + 128 + 64 =
  // 318. The checks here are EXPECT because gtest's ASSERT macros need a function that returns
  // void.
  EXPECT_EQ(maskAt + 16 * maskStride, b.size);

  // ICONDIR
  EXPECT_EQ(u16(b, 0), 0u);  // reserved
  EXPECT_EQ(u16(b, 2), 1u);  // type: icon
  EXPECT_EQ(u16(b, 4), 1u);  // one image
  // ICONDIRENTRY
  EXPECT_EQ(u8(b, 6), 16u);
  EXPECT_EQ(u8(b, 7), 16u);
  EXPECT_EQ(u8(b, 8), static_cast<unsigned>(colours));
  EXPECT_EQ(u8(b, 9), 0u);
  EXPECT_EQ(u16(b, 10), 1u);  // planes
  EXPECT_EQ(u16(b, 12), static_cast<unsigned>(bits));
  EXPECT_EQ(u32(b, 14), b.size - 22);  // bytes of the image
  EXPECT_EQ(u32(b, 18), 22u);          // where the image starts
  // BITMAPINFOHEADER; the height counts the colour image and the mask.
  EXPECT_EQ(u32(b, 22), 40u);
  EXPECT_EQ(s32(b, 26), 16);
  EXPECT_EQ(s32(b, 30), 32);
  EXPECT_EQ(u16(b, 34), 1u);
  EXPECT_EQ(u16(b, 36), static_cast<unsigned>(bits));
  EXPECT_EQ(u32(b, 38), 0u);  // BI_RGB
  EXPECT_EQ(u32(b, 42), 16 * (colourStride + maskStride));
  // Zero means the full palette for the bit depth, so both ways of stating the same count are
  // accepted.
  const uint32_t used = u32(b, 54);
  EXPECT_TRUE(used == 0 || used == static_cast<uint32_t>(colours)) << used;

  for (int i = 0; i < colours; ++i) {
    const std::size_t at = paletteAt + 4 * i;  // RGBQUAD: blue, green, red, 0
    icon.palette.push_back({static_cast<int>(u8(b, at + 2)), static_cast<int>(u8(b, at + 1)),
                            static_cast<int>(u8(b, at))});
    EXPECT_EQ(u8(b, at + 3), 0u) << "palette entry " << i;
  }
  // Both bitmaps are stored bottom-up, most significant bits first.
  for (int row = 0; row < 16; ++row) {
    // Row 15 of the picture comes first in the block, and row 0 starts 15 strides further on.
    const std::size_t colourRow = colourAt + (15 - row) * colourStride;
    const std::size_t maskRow = maskAt + (15 - row) * maskStride;
    for (int col = 0; col < 16; ++col) {
      // Column 3 at 4 bits starts at bit 12, which is byte 1 with shift 0, the low half. Column 10
      // at 1 bit is byte 1 with shift 5.
      const int bit = col * bits;
      const int shift = 8 - bits - bit % 8;
      icon.index[row][col] = (u8(b, colourRow + bit / 8) >> shift) & (colours - 1);
      // A set mask bit lets the background through; a clear one shows the palette colour.
      icon.transparent[row][col] = (u8(b, maskRow + col / 8) >> (7 - col % 8)) & 1;
    }
  }
  return icon;
}

struct Waveform {
  const char* name;
  int normal;   // picture of the toggle while up
  int pressed;  // while down
  const char* const* shape;
  int bits;
  std::size_t size;
};

// Only channel 1's pictures are listed. Channel 2's are compared with them byte for byte in
// ChannelTwoShowsChannelOnesPictures, so their shapes need no decoding.
const Waveform kWaveforms[] = {
    {"sine", 0, 10, kSine, 1, 198},
    {"triangle", 1, 11, kTriangle, 1, 198},
    {"sawtooth", 2, 12, kSawtooth, 1, 198},
    {"square", 3, 13, kSquare, 4, 318},
};

TEST(WaveformPictures, MatchTheirShapesInBothForms) {
  for (const Waveform& w : kWaveforms) {
    for (const int number : {w.normal, w.pressed}) {
      SCOPED_TRACE(std::string(w.name) + " picture " + std::to_string(number));
      const PictureBlock block = pictureBlock(number);
      ASSERT_NE(block.data, nullptr);
      // Must be fatal and come before readIcon, which would otherwise read past the end of a short
      // block.
      ASSERT_EQ(block.size, w.size);
      const Icon icon = readIcon(block, w.bits);

      EXPECT_EQ(icon.palette[0], number == w.normal ? kGrey : kRed);
      // Transparent pixels point at a black entry: 1 of two, 2 of sixteen.
      const int clear = w.bits == 1 ? 1 : 2;
      if (w.bits == 4) {
        EXPECT_EQ(icon.palette[1], kHighlight);
        for (int i = 2; i < 16; ++i) EXPECT_EQ(icon.palette[i], kBlack) << "entry " << i;
      } else {
        EXPECT_EQ(icon.palette[1], kBlack);
      }

      for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
          const char want = w.shape[row][col];
          const int index = icon.index[row][col];
          const bool clearPixel = icon.transparent[row][col];
          // '?' and '!' occur in no shape, so a transparent pixel with the wrong index, or an
          // opaque one with an index above 1, fails wherever it lies.
          const char got = clearPixel ? (index == clear ? '.' : '?') : index == 0 ? 'X' : index == 1 ? 'o' : '!';
          EXPECT_EQ(got, want) << "row " << row << ", column " << col << ": index " << index
                               << (clearPixel ? ", transparent" : ", opaque");
        }
      }
    }
  }
}

TEST(WaveformPictures, PressedFormDiffersOnlyInTheLineColour) {
  const std::size_t lineColourAt = 6 + 16 + 40;  // palette entry 0
  for (const Waveform& w : kWaveforms) {
    SCOPED_TRACE(w.name);
    const std::vector<unsigned char> up = bytesOf(pictureBlock(w.normal));
    const std::vector<unsigned char> down = bytesOf(pictureBlock(w.pressed));
    ASSERT_EQ(up.size(), w.size);
    ASSERT_EQ(down.size(), w.size);
    for (std::size_t i = 0; i < up.size(); ++i) {
      // Skips blue, green and red of entry 0, bytes 62 to 64. The entry's fourth byte must still
      // be equal in both forms.
      if (i < lineColourAt || i >= lineColourAt + 3) {
        EXPECT_EQ(int{up[i]}, int{down[i]}) << "byte " << i;
      }
    }
    // Without this, two identical pictures would pass and the pressed state could not be seen.
    EXPECT_NE(std::memcmp(&up[lineColourAt], &down[lineColourAt], 3), 0);
  }
}

TEST(WaveformPictures, ChannelTwoShowsChannelOnesPictures) {
  for (const int first : {0, 1, 2, 3, 10, 11, 12, 13}) {
    SCOPED_TRACE("picture " + std::to_string(first + 4) + " against " + std::to_string(first));
    const PictureBlock one = pictureBlock(first);
    const PictureBlock two = pictureBlock(first + 4);
    ASSERT_NE(one.data, nullptr);
    ASSERT_NE(two.data, nullptr);
    EXPECT_EQ(bytesOf(two), bytesOf(one));
  }
}

TEST(PictureNumbers, OutsideTheSetGiveNoBlock) {
  // 9 is a gap inside the numbering and 18 the first number past channel 2's pressed pictures, 14
  // to 17. 8 is left out because it is the logo.
  for (const int number : {9, -1, 18, 19, 100, INT_MIN, INT_MAX}) {
    const PictureBlock block = pictureBlock(number);
    EXPECT_EQ(block.data, nullptr) << number;
    EXPECT_EQ(block.size, 0u) << number;
  }
}

// The logo as a 24-bit BMP: 81 x 18, rows of 244 bytes, bottom-up.
class Logo : public ::testing::Test {
 protected:
  static constexpr int kWidth = 81;
  static constexpr int kHeight = 18;
  // 81 pixels of 3 bytes make 243, padded to a multiple of 4.
  static constexpr std::size_t kStride = 244;
  static constexpr std::size_t kPixelsAt = 14 + 40;

  // A fatal failure here keeps gtest from running the test body, so pixel() never works on a
  // missing or short block.
  void SetUp() override {
    block_ = pictureBlock(8);
    ASSERT_NE(block_.data, nullptr);
    ASSERT_EQ(block_.size, 4446u);
  }

  // Row 0 at the top.
  Colour pixel(int col, int row) const {
    // The top left pixel is at 54 + 17 * 244 = 4202. The top right one ends at byte 4444, leaving
    // one padding byte before the end of the block. Column and row are not checked.
    const std::size_t at = kPixelsAt + (kHeight - 1 - row) * kStride + 3 * col;
    return {static_cast<int>(u8(block_, at + 2)), static_cast<int>(u8(block_, at + 1)),
            static_cast<int>(u8(block_, at))};
  }

  // Lettering: red clearly above the other two channels.
  static bool isInk(const Colour& c) { return c.r > c.g + 40 && c.g == c.b; }

  // Mean red of the lettering in columns [from, to].
  double meanInkRed(int from, int to) const {
    double sum = 0;
    int count = 0;
    for (int row = 0; row < kHeight; ++row) {
      for (int col = from; col <= to; ++col) {
        const Colour c = pixel(col, row);
        // Ink blended with the white ground has green and blue above 0 and would raise the mean.
        // isInk has already made blue equal to green, so testing green is enough.
        if (isInk(c) && c.g == 0) {  // fully covered pixels only
          sum += c.r;
          ++count;
        }
      }
    }
    // Guards the mean against resting on a handful of pixels. It also fails a range without ink,
    // whose mean of 0 would pass a test for a low value.
    EXPECT_GT(count, 10) << "columns " << from << " to " << to;
    return count ? sum / count : 0;
  }

  PictureBlock block_{};
};

TEST_F(Logo, IsAn81By18TrueColourBitmap) {
  EXPECT_EQ(u8(block_, 0), 'B');
  EXPECT_EQ(u8(block_, 1), 'M');
  EXPECT_EQ(u32(block_, 2), 4446u);  // file size
  EXPECT_EQ(u32(block_, 6), 0u);     // reserved
  EXPECT_EQ(u32(block_, 10), kPixelsAt);
  EXPECT_EQ(u32(block_, 14), 40u);
  EXPECT_EQ(s32(block_, 18), kWidth);
  EXPECT_EQ(s32(block_, 22), kHeight);  // positive: bottom-up
  EXPECT_EQ(u16(block_, 26), 1u);
  EXPECT_EQ(u16(block_, 28), 24u);
  EXPECT_EQ(u32(block_, 30), 0u);  // BI_RGB
  const uint32_t imageSize = u32(block_, 34);
  // An uncompressed bitmap may leave its image size at 0; otherwise it must be 244 * 18 = 4392,
  // padding included.
  EXPECT_TRUE(imageSize == 0 || imageSize == kStride * kHeight) << imageSize;
  EXPECT_EQ(s32(block_, 38), 11811);
  EXPECT_EQ(s32(block_, 42), 11811);
  EXPECT_EQ(u32(block_, 46), 0u);  // no palette
  EXPECT_EQ(kPixelsAt + kStride * kHeight, block_.size);
}

TEST_F(Logo, LetteringSitsOnWhiteWithRoomAround) {
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      // Two rows at the top, one at the bottom and five columns at each side must be pure white.
      const bool margin = row < 2 || row == kHeight - 1 || col < 5 || col > 75;
      if (margin) {
        EXPECT_EQ(pixel(col, row), kWhite) << "column " << col << ", row " << row;
      }
    }
  }
  int inkyColumns = 0;
  for (int col = 7; col <= 72; ++col) {
    bool inky = false;
    for (int row = 3; row <= 14; ++row) inky = inky || isInk(pixel(col, row));
    // Adds 1 for a column with at least one ink pixel, however many it has; 66 columns are looked
    // at.
    inkyColumns += inky;
  }
  EXPECT_GT(inkyColumns, 50);  // the word spans the middle, not one corner
}

TEST_F(Logo, RedDeepensFromLeftToRight) {
  const double left = meanInkRed(7, 22);
  const double middle = meanInkRed(30, 50);
  const double right = meanInkRed(57, 72);
  // The fixed limits here and on the right demand a wide span of reds; the order alone would
  // accept a barely visible change.
  EXPECT_LT(left, 100);
  EXPECT_LT(left, middle);
  EXPECT_LT(middle, right);
  EXPECT_GT(right, 220);
}

TEST_F(Logo, HasASoftGreyShadow) {
  int grey = 0;
  for (int row = 3; row < kHeight; ++row) {
    for (int col = 7; col < kWidth; ++col) {
      const Colour c = pixel(col, row);
      // The upper limit leaves out the white ground and near-white pixels, the lower one dark
      // greys. Lettering drops out because its red differs from the other channels.
      grey += c.r == c.g && c.g == c.b && c.r >= 150 && c.r < 250;
    }
  }
  EXPECT_GT(grey, 40);
}

}  // namespace
