#pragma once
// The five-byte message to the generator.
#include <array>
#include <cstdint>
#include <tuple>

using CommandFrame = std::array<uint8_t, 5>;

// The bits one frame takes on the line: ten per byte (8N1: a start bit,
// eight data bits, a stop bit).
constexpr uint32_t kFrameLineBits = std::tuple_size<CommandFrame>::value * 10;

// Microseconds the line takes for one frame at `BaudRate`, rounded up; 0 for
// a BaudRate of 0 or less.
uint64_t frameLineMicros(int32_t BaudRate);

constexpr uint8_t kSetFrequencyChannel1 = 3;
constexpr uint8_t kSetFrequencyChannel2 = 5;

// Command byte for the channel, then the low 32 bits of the word, least
// significant byte first (two's complement for a negative word).
CommandFrame buildCommandFrame(int channel, int64_t tuningWord);
