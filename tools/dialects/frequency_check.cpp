/*
 * Judges settings and frequencies before anything is sent and words the outcome for the user. An
 * empty string or true means there is nothing to report. The tests themselves come from the link
 * functions, so these texts only explain a verdict reached there.
 */
#include "tools/dialects/frequency_check.h"

#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tools/common/frequency_text.h"

std::string unusableStepReason(int32_t GenFreq, int32_t Cycle, int32_t AccumLen) {
  if (isUsableFreqStep(computeFreqStep(GenFreq, Cycle, AccumLen))) return std::string();
  const std::string g = "GenFreq = " + std::to_string(GenFreq);
  const std::string c = "Cycle = " + std::to_string(Cycle);
  // Cycle is looked at first because it is the divisor: with 0 there, the sign of GenFreq explains
  // nothing.
  if (Cycle == 0) return c + " gives no step (GenFreq / Cycle is no number of hertz)";
  if (GenFreq == 0) return g + " gives a step of 0 Hz: every frequency would be 0";
  if (GenFreq < 0) return g + " is below 0: every frequency would be negative";
  return c + " is below 0: every frequency would be negative";
}

std::string accumLenNote(int32_t AccumLen) {
  if (AccumLen == 24 || AccumLen == 32) return std::string();
  return "AccumLen = " + std::to_string(AccumLen) + " is taken as 32, as the panel takes every value but 24";
}

bool checkFrequencyInRange(const std::string& name, double hz, int32_t AccumLen, double FreqStep,
                           std::string* error) {
  // On success error is left untouched, so a caller reads it only after false.
  if (isFrequencyInRange(hz, AccumLen, FreqStep)) return true;
  *error = name + " " + frequencyText(hz) + " Hz is out of range: the word carries 0 to " +
           frequencyText(highestFrequency(AccumLen, FreqStep)) + " Hz with these settings (" +
           (AccumLen == 24 ? "24" : "32") + "-bit word, step " + frequencyText(FreqStep) + " Hz)";
  return false;
}

double aliasFrequency(int32_t GenFreq, int32_t Cycle) {
  // The casts come before the division to keep the fraction: 5 and 2 give 1.25, where whole-number
  // division would give 1.
  return static_cast<double>(GenFreq) / static_cast<double>(Cycle) / 2.0;
}

std::string aliasWarning(double first, uint64_t count, int32_t GenFreq, int32_t Cycle) {
  // Only the first frequency is named, however many there are; count also picks singular or
  // plural.
  const std::string what = count == 1 ? frequencyText(first) + " Hz is"
                                      : std::to_string(count) + " frequencies, the first " + frequencyText(first) +
                                            " Hz, are";
  return what + " above half the update rate (" + frequencyText(aliasFrequency(GenFreq, Cycle)) +
         " Hz, GenFreq / Cycle / 2): the generator puts out an alias; sent anyway";
}
