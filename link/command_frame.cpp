/*
 * Splits a tuning word into bytes behind a command byte; any channel other than 1 gets channel 2's
 * command.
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
