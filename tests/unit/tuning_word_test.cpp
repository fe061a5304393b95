// Frequency step and tuning word, bit-exact on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "link/tuning_word.h"

namespace {

constexpr int64_t kNoWord = INT64_MIN;

uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

struct StepCase {
  int32_t GenFreq, Cycle, AccumLen;
  double step;  // exact expected value
};

class FreqStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(FreqStepTest, IsExactBinary64) {
  const StepCase& c = GetParam();
  const double step = computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen);
  EXPECT_EQ(bitsOf(step), bitsOf(c.step)) << step << " vs " << c.step;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FreqStepTest,
    testing::Values(
        StepCase{20000000, 10, 32, 0.0004656612873077392578125},
        StepCase{20000000, 10, 24, 0.11920928955078125},
        // only exactly 24 selects 2^24
        StepCase{20000000, 10, 0, 0.0004656612873077392578125},
        StepCase{20000000, 10, 16, 0.0004656612873077392578125},
        StepCase{20000000, 10, 31, 0.0004656612873077392578125},
        StepCase{20000000, 10, 48, 0.0004656612873077392578125},
        StepCase{20000000, 10, -1, 0.0004656612873077392578125},
        StepCase{33554432, 1, 24, 2.0},
        // a true division: 20000001 / 10 is 2000000.1, not 2000000
        StepCase{20000001, 10, 32, 2000000.1 / 4294967296.0},
        StepCase{0, 10, 32, 0.0},
        StepCase{20000000, -10, 32, -0.0004656612873077392578125}));

TEST(FreqStep, DivisionByZeroGivesInfinityOrNaN) {
  EXPECT_EQ(computeFreqStep(20000000, 0, 32), std::numeric_limits<double>::infinity());
  EXPECT_EQ(computeFreqStep(-5, 0, 32), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(computeFreqStep(0, 0, 32)));
}

struct WordCase {
  int32_t GenFreq, Cycle, AccumLen;
  int32_t Freq;
  int64_t word;
};

class TuningWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(TuningWordTest, RoundsToNearestEven) {
  const WordCase& c = GetParam();
  const double step = computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen);
  EXPECT_EQ(computeTuningWord(c.Freq, step), c.word) << "Freq " << c.Freq;
}

constexpr int32_t G = 20000000, C = 10, A = 32;  // the default settings

INSTANTIATE_TEST_SUITE_P(
    Defaults, TuningWordTest,
    testing::Values(WordCase{G, C, A, 0, 0}, WordCase{G, C, A, 1, 2147}, WordCase{G, C, A, 1000, 2147484},
                    WordCase{G, C, A, 2000, 4294967}, WordCase{G, C, A, 1000000, 2147483648LL},
                    WordCase{G, C, A, 2000000, 4294967296LL}, WordCase{G, C, A, 2000001, 4294969443LL},
                    WordCase{G, C, A, 2147483647, 4611686016280LL}, WordCase{G, C, A, -1000, -2147484},
                    WordCase{G, C, A, INT32_MIN, -4611686018427LL},
                    // a true division: times the reciprocal of the step gives ...309 (bytes D5 91 23 01)
                    WordCase{G, C, A, 1000008898, 2147502756310LL}));

INSTANTIATE_TEST_SUITE_P(
    OtherSettings, TuningWordTest,
    testing::Values(
        WordCase{G, C, 24, 1000, 8389}, WordCase{G, C, 24, 2000, 16777},
        WordCase{G, C, 16, 1000, 2147484}, WordCase{G, C, -1, 1000, 2147484},
        // ties go to the even neighbour (step exactly 2.0)
        WordCase{33554432, 1, 24, 1, 0}, WordCase{33554432, 1, 24, 3, 2}, WordCase{33554432, 1, 24, 5, 2},
        WordCase{33554432, 1, 24, 7, 4}, WordCase{33554432, 1, 24, -3, -2}, WordCase{33554432, 1, 24, -5, -2},
        WordCase{33554432, 1, 24, -1, 0},
        // every intermediate rounded to binary64: held in the x87's 80 bits, the
        // step rounds twice and the word's low bytes are no longer 44 6B F2 B0
        WordCase{33554432, 55880521, 24, 1239384066, 34628713663589188LL},
        // a negative step mirrors the sign
        WordCase{G, -10, A, 1000, -2147484},
        // infinite step: every quotient is a (signed) zero
        WordCase{G, 0, A, 1000, 0}, WordCase{G, 0, A, -1000, 0}, WordCase{-G, 0, A, 1000, 0},
        // zero step: the quotient is infinite or NaN
        WordCase{0, C, A, 1000, kNoWord}, WordCase{0, C, A, -1000, kNoWord}, WordCase{0, C, A, 0, kNoWord},
        // NaN step
        WordCase{0, 0, A, 1000, kNoWord}, WordCase{0, 0, A, 0, kNoWord},
        // at the edge of the 64-bit range
        WordCase{1, 2147483647, A, 1, 9223372032559808512LL}, WordCase{1, 2147483647, A, 2, kNoWord},
        WordCase{1, 2147483647, A, -2, kNoWord}));

TEST(TuningWord, BoundsOfTheSigned64BitRange) {
  // -2^63 itself is in range; 2^63 is not.
  EXPECT_EQ(computeTuningWord(-1, 1.0 / 9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(computeTuningWord(1, 1.0 / 9223372036854775808.0), kNoWord);
  EXPECT_EQ(computeTuningWord(1, std::numeric_limits<double>::quiet_NaN()), kNoWord);
  EXPECT_EQ(computeTuningWord(1, 0.0), kNoWord);
  EXPECT_EQ(computeTuningWord(-1, -0.0), kNoWord);
}

}  // namespace
