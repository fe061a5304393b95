#include "link/tuning_word.h"

#include "link/frequency_range.h"

double computeFreqStep(int32_t GenFreq, int32_t Cycle, int32_t AccumLen) {
  const double divisor = AccumLen == 24 ? 16777216.0 : 4294967296.0;
  const double clock = static_cast<double>(GenFreq) / static_cast<double>(Cycle);
  return clock / divisor;
}

int64_t computeTuningWord(int32_t Freq, double FreqStep) {
  // Every 32-bit integer is exact in binary64, so whole hertz take the same
  // path as a frequency with a fraction.
  return computeTuningWordHz(static_cast<double>(Freq), FreqStep);
}

uint32_t tuningWordOf(const CommandFrame& frame) {
  return static_cast<uint32_t>(frame[1]) | static_cast<uint32_t>(frame[2]) << 8 |
         static_cast<uint32_t>(frame[3]) << 16 | static_cast<uint32_t>(frame[4]) << 24;
}

double outputFrequency(uint32_t word, double FreqStep) { return static_cast<double>(word) * FreqStep; }
