/*
 * Packs a channel and tuning word into the bytes to send, and works out their time on the line.
 */
#include "link/command_frame.h"

CommandFrame buildCommandFrame(int channel, int64_t tuningWord) {
  const uint64_t bits = static_cast<uint64_t>(tuningWord);
  return CommandFrame{
      channel == 1 ? kSetFrequencyChannel1 : kSetFrequencyChannel2,
      static_cast<uint8_t>(bits),
      static_cast<uint8_t>(bits >> 8),
      static_cast<uint8_t>(bits >> 16),
      static_cast<uint8_t>(bits >> 24),
  };
}

uint64_t frameLineMicros(int32_t BaudRate) {
  if (BaudRate <= 0) return 0;
  const uint64_t baud = static_cast<uint64_t>(BaudRate);
  // Adding baud - 1 rounds up: 50000000 / 9600 gives 5209, not 5208.
  return (uint64_t{kFrameLineBits} * 1000000 + baud - 1) / baud;
}
