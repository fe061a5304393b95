#pragma once
// The five-byte message to the generator.
#include <array>
#include <cstdint>

using CommandFrame = std::array<uint8_t, 5>;

constexpr uint8_t kSetFrequencyChannel1 = 3;
constexpr uint8_t kSetFrequencyChannel2 = 5;

// Command byte for the channel, then the low 32 bits of the word, least
// significant byte first (two's complement for a negative word).
CommandFrame buildCommandFrame(int channel, int64_t tuningWord);
