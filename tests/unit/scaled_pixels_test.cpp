// Pictures for denser displays: pixels repeated by a whole factor and centred
// on a larger canvas, in the packed rows of a device-independent bitmap.
#include "ui/images/scaled_pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A pixel value of this test's own reading, top row first.
uint32_t pixelAt(const PixelRows& rows, int x, int y) {
  // Rows are padded to whole 32-bit words: 6 pixels of 24 bits are 144 bits, rounded up to 5 words
  // or 20 bytes, of which 18 hold pixels.
  const size_t stride = (static_cast<size_t>(rows.width) * rows.bitsPerPixel + 31) / 32 * 4;
  // In a bottom-up bitmap the last stored row is the top of the picture, so y = 0 reads row height
  // - 1.
  const size_t row = static_cast<size_t>(rows.bottomUp ? rows.height - 1 - y : y);
  const size_t bit = static_cast<size_t>(x) * rows.bitsPerPixel;
  const uint8_t* p = rows.bits.data() + row * stride + bit / 8;
  switch (rows.bitsPerPixel) {
    case 1:
    case 4:
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 is shifted down by 4 and x =
      // 1 by 0, then the mask drops the neighbours.
      return (p[0] >> (8 - rows.bitsPerPixel - bit % 8)) & ((1u << rows.bitsPerPixel) - 1);
    case 8:
      return p[0];
    default: {
      uint32_t value = 0;
      // The lowest byte is stored first, so the value is built from the last byte down to the
      // first.
      for (int i = rows.bitsPerPixel / 8 - 1; i >= 0; --i) value = value << 8 | p[i];
      return value;
    }
  }
}

// Rows from a picture drawn as text, one character per pixel, top row first;
// `values` gives the pixel value of each character.
PixelRows rowsFrom(const std::vector<std::string>& art, int bitsPerPixel, bool bottomUp,
                   uint32_t (*value)(char)) {
  PixelRows rows;
  rows.width = static_cast<int>(art[0].size());
  rows.height = static_cast<int>(art.size());
  rows.bitsPerPixel = bitsPerPixel;
  rows.bottomUp = bottomUp;
  const size_t stride = (static_cast<size_t>(rows.width) * bitsPerPixel + 31) / 32 * 4;
  // With zeros here, padding or stray bits copied into the picture could go unnoticed.
  rows.bits.assign(stride * art.size(), 0xA5);  // padding that must not matter
  for (int y = 0; y < rows.height; ++y) {
    for (int x = 0; x < rows.width; ++x) {
      const size_t row = static_cast<size_t>(bottomUp ? rows.height - 1 - y : y);
      const size_t bit = static_cast<size_t>(x) * bitsPerPixel;
      uint8_t* p = rows.bits.data() + row * stride + bit / 8;
      const uint32_t v = value(art[static_cast<size_t>(y)][static_cast<size_t>(x)]);
      if (bitsPerPixel < 8) {
        const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
        // The pixel's own bits must be cleared before the new ones are put in, since the byte
        // still holds the 0xA5 filling or pixels already written.
        const uint32_t mask = ((1u << bitsPerPixel) - 1) << shift;
        p[0] = static_cast<uint8_t>((p[0] & ~mask) | (v << shift));
      } else {
        for (int i = 0; i < bitsPerPixel / 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
  }
  return rows;
}

uint32_t digit(char c) { return static_cast<uint32_t>(c - '0'); }
// Each digit gives three different bytes, for example 0x204060 for '2', so bytes swapped or
// shifted by the scaling show up.
uint32_t colour(char c) { return c == '.' ? 0xFFFFFFu : 0x00102030u * static_cast<uint32_t>(c - '0'); }
// Puts 0x80 in the fourth byte, so a 32-bit pixel copied without it fails.
uint32_t colourWithAlpha(char c) { return colour(c) | 0x80000000u; }

struct ScaleCase {
  const char* name;
  int bitsPerPixel;
  bool bottomUp;
  uint32_t (*value)(char);
  std::vector<std::string> picture;
  int factor, canvasWidth, canvasHeight;
  std::vector<std::string> expected;  // the canvas, in the same characters
};

// The first case worked through: 3x2 pixels doubled are 6x4, which leaves 3 columns and 2 rows on
// a 9x6 canvas. One column goes left and two right, one row above and one below, so "101" becomes
// "1", "110011", "11". An even leftover is split equally, and a canvas of the exact size gets no
// margin.
const std::vector<ScaleCase> kScaleCases = {
    // The top-left pixel fills the margin; an odd leftover goes right and below.
    {"mask_bits_doubled_on_a_canvas_with_odd_margins", 1, true, digit,
     {"101", "011"}, 2, 9, 6,
     {"111111111", "111001111", "111001111", "100111111", "100111111", "111111111"}},
    {"palette_nibbles_doubled_exactly", 4, true, digit,
     {"2012", "0F22"}, 2, 8, 4,
     {"22001122", "22001122", "00FF2222", "00FF2222"}},
    {"palette_nibbles_once_centred", 4, false, digit,
     {"21", "13"}, 1, 5, 4,
     {"22222", "22122", "21322", "22222"}},
    {"colours_tripled", 24, true, colour,
     {".1", "2."}, 3, 6, 7,
     {"...111", "...111", "...111", "222...", "222...", "222...", "......"}},
    {"colours_with_alpha_once_in_a_wider_canvas", 32, false, colourWithAlpha,
     {"12"}, 1, 5, 1,
     {"11211"}},
    {"bytes_doubled", 8, true, digit,
     {"7", "3"}, 2, 2, 4,
     {"77", "77", "33", "33"}},
};

uint32_t hexDigit(char c) { return c >= 'A' ? static_cast<uint32_t>(c - 'A' + 10) : static_cast<uint32_t>(c - '0'); }

TEST(ScaledPixels, RepeatsEachPixelByTheFactorAndCentresItOnTheCanvas) {
  for (const ScaleCase& c : kScaleCases) {
    SCOPED_TRACE(c.name);
    // The 4-bit pictures use letters, which digit() would turn into values too large for a nibble:
    // 'F' would give 22 instead of 15. The same function must build the source and check the
    // result.
    uint32_t (*value)(char) = c.bitsPerPixel == 4 ? hexDigit : c.value;
    const PixelRows source = rowsFrom(c.picture, c.bitsPerPixel, c.bottomUp, value);
    const PixelRows scaled = scaledPixelRows(source, c.factor, c.canvasWidth, c.canvasHeight);
    ASSERT_EQ(scaled.width, c.canvasWidth);
    ASSERT_EQ(scaled.height, c.canvasHeight);
    EXPECT_EQ(scaled.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(scaled.bottomUp, c.bottomUp);
    // Checked before the loop because pixelAt reads the bytes without a bounds check.
    ASSERT_EQ(scaled.bits.size(), rowStride(c.canvasWidth, c.bitsPerPixel) * static_cast<size_t>(c.canvasHeight));
    for (int y = 0; y < c.canvasHeight; ++y)
      for (int x = 0; x < c.canvasWidth; ++x)
        EXPECT_EQ(pixelAt(scaled, x, y), value(c.expected[static_cast<size_t>(y)][static_cast<size_t>(x)]))
            << "at (" << x << ", " << y << ")";
  }
}

TEST(ScaledPixels, RefusesWhatItCannotScale) {
  const PixelRows picture = rowsFrom({"10", "01"}, 1, true, digit);
  EXPECT_TRUE(scaledPixelRows(picture, 2, 3, 4).bits.empty());  // canvas narrower than the picture
  EXPECT_TRUE(scaledPixelRows(picture, 2, 4, 3).bits.empty());
  EXPECT_TRUE(scaledPixelRows(picture, 0, 4, 4).bits.empty());
  PixelRows shortBits = picture;
  // Each row of two 1-bit pixels is padded to 4 bytes, so the picture needs 8 and now has 7.
  // Scaling it would read past the end.
  shortBits.bits.resize(shortBits.bits.size() - 1);
  EXPECT_TRUE(scaledPixelRows(shortBits, 1, 2, 2).bits.empty());
  PixelRows oddDepth = picture;
  // Two 16-bit pixels also fill exactly 4 bytes a row, so the buffer still has the right size and
  // the depth alone is the reason to refuse.
  oddDepth.bitsPerPixel = 16;
  EXPECT_TRUE(scaledPixelRows(oddDepth, 1, 2, 2).bits.empty());
}

// The factor is the smaller of the two whole quotients, and at least 1. For 81x18 on 243x53, 243 /
// 81 is 3 but 53 / 18 is 2, so the result is 2. For 16x16 on 10x10 both quotients are 0 and the
// factor is still 1; scaledPixelRows would then refuse that canvas as too small.
TEST(ScaledPixels, TheWholeFactorIsTheLargestThatFitsBothWays) {
  struct Case {
    int width, height, canvasWidth, canvasHeight, factor;
  };
  const Case cases[] = {
      {16, 16, 16, 16, 1},   // 96 pixels per inch
      {16, 16, 20, 20, 1},   // 120
      {16, 16, 24, 24, 1},   // 144
      {16, 16, 31, 32, 1},   // one pixel short across
      {16, 16, 32, 32, 2},   // 192
      {81, 18, 162, 36, 2},  // the logo at 192
      {81, 18, 160, 36, 1},  // the logo just below 192: 2 no longer fits across
      {81, 18, 243, 53, 2},  // 288 with the height one short
      {16, 16, 10, 10, 1},   // never below 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(wholeFactorThatFits(c.width, c.height, c.canvasWidth, c.canvasHeight), c.factor)
        << c.width << "x" << c.height << " on " << c.canvasWidth << "x" << c.canvasHeight;
}

}  // namespace
