#pragma once
// What the server says and its clock, for every part of it: a line on
// standard output (what it does) or standard error (trouble, after
// "wavedesk-send: "), and the milliseconds its idle rules count in.
#include <cstdint>
#include <string>

void say(const std::string& line);
void warn(const std::string& line);

// Milliseconds on the tools' monotonic clock (sweep_clock.h).
int64_t nowMs();
