// Command frames as they reach the line, from the requested frequency.
#include <gtest/gtest.h>

#include "link/command_frame.h"
#include "link/tuning_word.h"

namespace {

// One row: the generator settings and frequency that go in, and the five bytes expected out, a
// channel byte (03 or 05) and then the word's low 32 bits, lowest byte first.
struct FrameCase {
  int channel;
  int32_t GenFreq, Cycle, AccumLen;
  int32_t Freq;
  CommandFrame bytes;
};

class CommandFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(CommandFrameTest, CarriesLow32BitsLittleEndian) {
  const FrameCase& c = GetParam();
  // The step is G / C / 2^A and the word is Freq divided by it, rounded. For 1000 that is 1000 *
  // 2^32 / 2000000 = 2147483.648, so 2147484, or 0x0020C49C, sent as 9C C4 20 00.
  const int64_t word = computeTuningWord(c.Freq, computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen));
  EXPECT_EQ(buildCommandFrame(c.channel, word), c.bytes) << "channel " << c.channel << " Freq " << c.Freq;
}

constexpr int32_t G = 20000000, C = 10, A = 32;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CommandFrameTest,
    testing::Values(
        FrameCase{1, G, C, A, 1000, {0x03, 0x9C, 0xC4, 0x20, 0x00}},
        FrameCase{2, G, C, A, 2000, {0x05, 0x37, 0x89, 0x41, 0x00}},
        FrameCase{1, G, C, A, 0, {0x03, 0x00, 0x00, 0x00, 0x00}},
        FrameCase{1, G, C, A, 1000000, {0x03, 0x00, 0x00, 0x00, 0x80}},
        FrameCase{1, G, C, A, 2000000, {0x03, 0x00, 0x00, 0x00, 0x00}},  // word 2^32
        FrameCase{1, G, C, A, 2000001, {0x03, 0x63, 0x08, 0x00, 0x00}},
        FrameCase{1, G, C, A, 2147483647, {0x03, 0x18, 0x25, 0xE8, 0xBD}},
        FrameCase{2, G, C, A, -1000, {0x05, 0x64, 0x3B, 0xDF, 0xFF}},
        FrameCase{1, G, C, 24, 1000, {0x03, 0xC5, 0x20, 0x00, 0x00}},  // 8389
        FrameCase{2, 0, C, A, 1000, {0x05, 0x00, 0x00, 0x00, 0x00}},   // GenFreq 0: INT64_MIN
        FrameCase{1, 0, 0, A, 5, {0x03, 0x00, 0x00, 0x00, 0x00}},      // NaN step
        FrameCase{1, G, 0, A, -7, {0x03, 0x00, 0x00, 0x00, 0x00}},     // infinite step
        FrameCase{1, 1, 2147483647, A, 1, {0x03, 0x00, 0x00, 0x00, 0x00}}));

// Words are passed in directly, without the frequency arithmetic, to show that the upper 32 bits
// are dropped: INT64_MIN has only its top bit set, so its four data bytes are zero.
TEST(CommandFrame, NegativeWordsAreTwosComplement) {
  EXPECT_EQ(buildCommandFrame(1, -1), (CommandFrame{0x03, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(buildCommandFrame(2, INT64_MIN), (CommandFrame{0x05, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(buildCommandFrame(2, 0x123456789ABCDEF0LL), (CommandFrame{0x05, 0xF0, 0xDE, 0xBC, 0x9A}));
}

}  // namespace
