// The frequencies a tuning word can carry, and words of fractional hertz.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/frequency_range.h"
#include "link/tuning_word.h"

namespace {

const double kDefaultStep = computeFreqStep(20000000, 10, 32);  // 0.000465... Hz
const double k24BitStep = computeFreqStep(20000000, 10, 24);    // 0.1192... Hz
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FrequencyRange, LargestWordFollowsTheAccumulator) {
  EXPECT_EQ(largestTuningWord(24), 0xFFFFFFu);
  // anything but exactly 24 is a 32-bit accumulator, as for the step
  for (int32_t other : {32, 0, 16, 25, -24, 48}) EXPECT_EQ(largestTuningWord(other), 0xFFFFFFFFu) << other;
}

TEST(FrequencyRange, OnlyAFiniteStepAboveZeroIsUsable) {
  EXPECT_TRUE(isUsableFreqStep(kDefaultStep));
  EXPECT_TRUE(isUsableFreqStep(std::numeric_limits<double>::denorm_min()));
  for (double bad : {0.0, -0.0, -kDefaultStep, kInf, -kInf, kNaN}) EXPECT_FALSE(isUsableFreqStep(bad)) << bad;
  EXPECT_FALSE(isUsableFreqStep(computeFreqStep(20000000, 0, 32)));   // Cycle 0
  EXPECT_FALSE(isUsableFreqStep(computeFreqStep(-20000000, 10, 32)));  // negative clock
}

struct RangeCase {
  double Freq;
  int32_t AccumLen;
  bool inRange;
};

class FrequencyInRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(FrequencyInRangeTest, BoundsAreZeroAndTheLargestWord) {
  const RangeCase& c = GetParam();
  const double step = c.AccumLen == 24 ? k24BitStep : kDefaultStep;
  EXPECT_EQ(isFrequencyInRange(c.Freq, c.AccumLen, step), c.inRange) << c.Freq;
  if (c.inRange) {
    const int64_t word = computeTuningWordHz(c.Freq, step);
    EXPECT_GE(word, 0);
    EXPECT_LE(word, static_cast<int64_t>(largestTuningWord(c.AccumLen)));
  }
}

const double kTop32 = 4294967295.0 * kDefaultStep;  // 1999999.9995...
const double kTop24 = 16777215.0 * k24BitStep;      // 1999999.880...

INSTANTIATE_TEST_SUITE_P(
    Edges, FrequencyInRangeTest,
    testing::Values(RangeCase{0.0, 32, true}, RangeCase{-0.0, 32, true}, RangeCase{1000.0, 32, true},
                    RangeCase{kTop32, 32, true}, RangeCase{std::nextafter(kTop32, kInf), 32, false},
                    // 2 MHz itself would be word 2^32, which wraps to 0 on the line
                    RangeCase{2000000.0, 32, false}, RangeCase{-5.0, 32, false},
                    RangeCase{-std::numeric_limits<double>::denorm_min(), 32, false}, RangeCase{kNaN, 32, false},
                    RangeCase{kInf, 32, false},
                    // a 24-bit accumulator: the top is one step lower, not 2^32 - 1 steps
                    RangeCase{kTop24, 24, true}, RangeCase{std::nextafter(kTop24, kInf), 24, false},
                    RangeCase{1999999.95, 24, false}, RangeCase{1999999.95, 32, true}));

TEST(TuningWordHz, WholeHertzGiveThePanelsWord) {
  for (int32_t f : {0, 1, 1000, 1500, 2000, 999999, 1000000, -1000, 2147483647, INT32_MIN})
    EXPECT_EQ(computeTuningWordHz(static_cast<double>(f), kDefaultStep), computeTuningWord(f, kDefaultStep)) << f;
}

TEST(TuningWordHz, FractionsCountAndTiesGoToEven) {
  // 1.5 Hz is 3221.23 steps at the defaults; 0.000465 Hz is 0.9986 of one step
  EXPECT_EQ(computeTuningWordHz(1.5, kDefaultStep), 3221);
  EXPECT_EQ(computeTuningWordHz(0.000465, kDefaultStep), 1);
  EXPECT_EQ(computeTuningWordHz(0.0002, kDefaultStep), 0);
  // a step of exactly 2.0: 1, 3 and 5 Hz are exact ties
  const double two = computeFreqStep(33554432, 1, 24);
  ASSERT_EQ(two, 2.0);
  EXPECT_EQ(computeTuningWordHz(1.0, two), 0);
  EXPECT_EQ(computeTuningWordHz(3.0, two), 2);
  EXPECT_EQ(computeTuningWordHz(5.0, two), 2);
  EXPECT_EQ(computeTuningWordHz(5.0000000001, two), 3);
  EXPECT_EQ(computeTuningWordHz(kNaN, two), INT64_MIN);
}

}  // namespace
