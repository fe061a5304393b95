#include "link/frequency_range.h"

#include <cmath>

uint32_t largestTuningWord(int32_t AccumLen) {
  return AccumLen == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
}

bool isUsableFreqStep(double FreqStep) {
  return std::isfinite(FreqStep) && FreqStep > 0.0;
}

double highestFrequency(int32_t AccumLen, double FreqStep) {
  return static_cast<double>(largestTuningWord(AccumLen)) * FreqStep;
}

bool isFrequencyInRange(double Freq, int32_t AccumLen, double FreqStep) {
  // Written so that NaN fails both comparisons.
  return Freq >= 0.0 && Freq <= highestFrequency(AccumLen, FreqStep);
}

int64_t computeTuningWordHz(double Freq, double FreqStep) {
  const double quotient = Freq / FreqStep;
  // nearbyint rounds in the current mode, which is to nearest, ties to even.
  const double rounded = std::nearbyint(quotient);
  // 2^63 is exactly representable; every double below it (and at or above
  // -2^63) converts to int64 without undefined behaviour. NaN fails both tests.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) return INT64_MIN;
  return static_cast<int64_t>(rounded);
}
