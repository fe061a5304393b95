#pragma once
// A frequency on the command line, read as the panel reads its frequency
// fields.
#include <cstdint>
#include <string>

// True when parseNumber finds at least one digit in `text` (after the blanks,
// the sign and a "$" or "%"), as in "1000", " $5DC" or "12abc"; false for
// "", "abc", "-", "$" or "%2", which the panel would silently take as 0.
bool readsDigit(const std::string& text);

// The low 32 bits of parseNumber, as the panel keeps them ("4294967296" is 0,
// "1000 Hz" is 1000). False, with `freq` untouched, when no digit is read.
bool readFrequency(const std::string& text, int32_t* freq);
