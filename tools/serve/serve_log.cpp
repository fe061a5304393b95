#include "tools/serve/serve_log.h"

#include <cstdio>

#include "tools/common/sweep_clock.h"

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void warn(const std::string& line) { std::fprintf(stderr, "wavedesk-send: %s\n", line.c_str()); }

int64_t nowMs() { return static_cast<int64_t>(clockMicros() / 1000); }
