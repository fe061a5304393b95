#pragma once
// Which frequencies a tuning word can carry, and the word of a frequency that
// may have a fraction. The tools check a requested frequency against this
// range before they send it; the panel itself sends whatever its fields hold.
#include <cstdint>

// The widest word the accumulator takes: 2^24 - 1 when AccumLen is exactly
// 24, else 2^32 - 1 (the same choice computeFreqStep makes).
uint32_t largestTuningWord(int32_t AccumLen);

// True for a finite step above zero; any other step (a Cycle of 0, a
// negative GenFreq) gives no frequency a meaningful word.
bool isUsableFreqStep(double FreqStep);

// What the generator puts out at the largest word: largestTuningWord times
// the step. Meaningful only for a usable step.
double highestFrequency(int32_t AccumLen, double FreqStep);

// True when 0 <= Freq <= highestFrequency; false for NaN. A frequency in this
// range has a word from 0 to largestTuningWord(AccumLen).
bool isFrequencyInRange(double Freq, int32_t AccumLen, double FreqStep);

// Freq / FreqStep in binary64, rounded to nearest with ties to even. For a
// whole number of hertz this is exactly computeTuningWord. A NaN or infinite
// quotient, or one outside the signed 64-bit range, gives INT64_MIN.
int64_t computeTuningWordHz(double Freq, double FreqStep);
