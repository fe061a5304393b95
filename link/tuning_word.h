#pragma once
// From the generator settings to hertz per tuning-word unit, and from a
// frequency to the tuning word. Plain IEEE 754 binary64, round to nearest.
#include <cstdint>

#include "link/command_frame.h"

// GenFreq / Cycle / 2^24 when AccumLen is exactly 24, else / 2^32.
double computeFreqStep(int32_t GenFreq, int32_t Cycle, int32_t AccumLen);

// Freq / FreqStep, rounded to nearest with ties to even. A NaN or infinite
// quotient, or a rounded value outside the signed 64-bit range, gives
// INT64_MIN.
int64_t computeTuningWord(int32_t Freq, double FreqStep);

// The word as the generator loads it: the frame's bytes 1 to 4, least
// significant first, as a 32-bit unsigned number.
uint32_t tuningWordOf(const CommandFrame& frame);

// What the generator puts out for a word: word times hertz per unit.
double outputFrequency(uint32_t word, double FreqStep);
