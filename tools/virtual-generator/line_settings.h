#pragma once
// The line settings of a serial device or pty as one report line.
#include <termios.h>

#include <string>

// "line speed=9600 data=8 parity=none stop=1"; "speed=?" stands for a speed
// code outside the standard ones. (Linux keeps one speed for both directions.)
std::string describeLine(const struct termios& line);

// The termios speed code for a baud rate; false when there is none.
bool speedCodeOf(long baud, speed_t* code);

// The output translations of a pty's panel side that would change the bytes
// on their way to us ("opost onlcr", ...); empty when there are none.
std::string outputTranslations(const struct termios& line);
