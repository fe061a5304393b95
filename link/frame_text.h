#pragma once
// A frame's bytes and the frequency it gives, as the tools print them (the
// sender's frame lines and the virtual generator's alike).
#include <cstddef>
#include <cstdint>
#include <string>

// Six decimals, enough to show the quantisation of the step; "inf", "-inf"
// and "nan" for the results of a zero Cycle or a zero GenFreq.
std::string formatFrequency(double hz);

// Upper-case hexadecimal bytes separated by blanks: "03 9C C4 20 00".
std::string formatBytes(const uint8_t* bytes, std::size_t count);
