#pragma once
// A line speed outside the standard termios codes, through Linux's termios2
// (kept apart: its header cannot meet <termios.h> in one file).
#include <cstdint>

// Sets both directions of the open terminal to `baud`; false when the driver
// refuses it or takes a speed that customSpeedTaken does not accept.
bool setCustomSpeed(int fd, uint32_t baud);

// Whether the speed a driver reports after being asked for `wanted` will do:
// within 2 % of it, above or below. The UART at the far end samples each bit
// in its middle, so over the ten bits of a byte the two ends' clocks may part
// by a few per cent at most; 2 % leaves the generator's own error the rest.
bool customSpeedTaken(uint32_t wanted, uint32_t reported);
