#pragma once
// What the settings allow the sender to send: a step to compute words with,
// the range of frequencies a word carries, and where the generator's output
// turns into an alias.
#include <cstdint>
#include <string>

// Empty when GenFreq, Cycle and AccumLen give a finite step above zero; else
// which setting does not, and why ("Cycle = 0 ...").
std::string unusableStepReason(int32_t GenFreq, int32_t Cycle, int32_t AccumLen);

// Empty for an AccumLen of 24 or 32; else the note that it is taken as 32,
// as the panel takes it.
std::string accumLenNote(int32_t AccumLen);

// True when `hz` has a word for the settings' step. Else `error` names the
// frequency (`name`, "FREQ" or "line 3 of list.txt") and says the range.
bool checkFrequencyInRange(const std::string& name, double hz, int32_t AccumLen, double FreqStep,
                           std::string* error);

// Half the update rate, GenFreq / Cycle / 2: above it the generator puts out
// an alias. For a usable step only.
double aliasFrequency(int32_t GenFreq, int32_t Cycle);

// The warning for `count` frequencies above aliasFrequency, the first of
// them `first`.
std::string aliasWarning(double first, uint64_t count, int32_t GenFreq, int32_t Cycle);
