#include "link/tuning_word.h"

#include <cmath>

double computeFreqStep(int32_t GenFreq, int32_t Cycle, int32_t AccumLen) {
  const double divisor = AccumLen == 24 ? 16777216.0 : 4294967296.0;
  const double clock = static_cast<double>(GenFreq) / static_cast<double>(Cycle);
  return clock / divisor;
}

int64_t computeTuningWord(int32_t Freq, double FreqStep) {
  const double quotient = static_cast<double>(Freq) / FreqStep;
  // nearbyint rounds in the current mode, which is to nearest, ties to even.
  const double rounded = std::nearbyint(quotient);
  // 2^63 is exactly representable; every double below it (and at or above
  // -2^63) converts to int64 without undefined behaviour. NaN fails both tests.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}
