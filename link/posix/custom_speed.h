#pragma once
// A line speed outside the standard termios codes, through Linux's termios2
// (kept apart: its header cannot meet <termios.h> in one file).
#include <cstdint>

// Sets both directions of the open terminal to `baud`; false when the driver
// refuses it or takes a speed more than 2% away (beyond a UART's tolerance).
bool setCustomSpeed(int fd, uint32_t baud);
