/*
 * Prints the server's lines, adding the LF itself, and cuts the clock's microseconds down to whole
 * milliseconds.
 */
#include "tools/serve/serve_log.h"

#include <cstdio>

#include "tools/common/printed_text.h"
#include "tools/common/sweep_clock.h"

void say(const std::string& line) { printText(stdout, line + "\n"); }

void warn(const std::string& line) { printText(stderr, "wavedesk-send: " + line + "\n"); }

int64_t nowMs() { return static_cast<int64_t>(clockMicros() / 1000); }
