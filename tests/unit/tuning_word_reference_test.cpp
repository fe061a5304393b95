// Steps and tuning words of many random settings and frequencies, whole and
// with fractions, against a binary64 reference computed outside the program
// (tuning_word_reference.inc, written by make_tuning_word_reference.py with
// Python's floats). Cross-built, the program computes on the x87 unit at the
// precision the Win32 programs' start-up sets; some of the cases are ones
// that 64-bit significands get wrong.
//
// The x87 unit at 53-bit precision keeps a wider exponent than binary64, so a
// result outside binary64's normal range is not rounded as binary64 rounds
// it. No step is ever such a result: GenFreq / Cycle lies between 2^-31 and
// 2^31 or is 0, infinite or NaN, and the divisor is a power of two. A
// quotient can be (a fraction of a hertz over a large step, or a huge
// frequency over a tiny step), and then the word is the same either way: a
// quotient below 2^-1022 rounds to 0 whether it is subnormal or not, and one
// beyond binary64's largest value lies far outside the signed 64-bit range,
// as does the infinity binary64 would give. The table holds such cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include "link/frequency_range.h"
#include "link/tuning_word.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ReferenceCase {
  int32_t GenFreq, Cycle, AccumLen;
  double freq;
  bool wholeHertz;  // the panel's path: a 32-bit integer frequency
  double step;
  int64_t word;
};

const ReferenceCase kReference[] = {
#include "tuning_word_reference.inc"
};

uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

std::string describe(const ReferenceCase& c) {
  std::ostringstream text;
  text.precision(17);
  text << "GenFreq " << c.GenFreq << ", Cycle " << c.Cycle << ", AccumLen " << c.AccumLen << ", "
       << (c.wholeHertz ? "Freq " : "frequency ") << c.freq;
  return text.str();
}

TEST(TuningWordReference, StepsAreTheBinary64Ones) {
  int wrong = 0;
  for (const ReferenceCase& c : kReference) {
    const double step = computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen);
    const bool same = std::isnan(c.step) ? std::isnan(step) : bitsOf(step) == bitsOf(c.step);
    if (!same && ++wrong <= 10) ADD_FAILURE() << describe(c) << ": step " << step << ", not " << c.step;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(TuningWordReference, WordsAreTheBinary64Ones) {
  int wrong = 0;
  for (const ReferenceCase& c : kReference) {
    const double step = computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen);
    const int64_t word = c.wholeHertz ? computeTuningWord(static_cast<int32_t>(c.freq), step)
                                      : computeTuningWordHz(c.freq, step);
    if (word != c.word && ++wrong <= 10) ADD_FAILURE() << describe(c) << ": word " << word << ", not " << c.word;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
