#pragma once
// The lenient number reading and the plain decimal writing that every
// settings value and frequency field goes through.
#include <cstdint>
#include <string>

// Skips leading spaces and tabs, then takes one optional sign (no blank after
// it), then "$" hex digits, "%" binary digits or decimal digits, and stops at
// the first character outside the base. No digits gives 0. The value wraps
// modulo 2^64 and is negated at the end for a leading "-".
int64_t parseNumber(const char* text, std::size_t length);
inline int64_t parseNumber(const std::string& text) { return parseNumber(text.data(), text.size()); }

// What every caller keeps of parseNumber: its low 32 bits, as a signed value.
int32_t low32(int64_t value);

// Decimal text: "0", a leading "-" for negatives, no leading zeros, no grouping.
std::string formatNumber(int32_t value);
