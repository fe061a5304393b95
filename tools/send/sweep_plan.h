#pragma once
// Which frequencies a sweep sends, in which order, and when.
#include <cstdint>
#include <string>
#include <vector>

struct SweepPlan {
  uint64_t count = 0;            // frames in the sweep, at least 1
  int32_t start = 0;             // linear: the first frequency ...
  int32_t step = 0;              // ... and the distance between two
  std::vector<int32_t> points;   // logarithmic: every frequency, in order
};

// START, START + STEP, ... up to the last one that does not pass STOP.
// Refuses a STEP of 0, and one whose sign leads away from STOP.
bool planLinearSweep(int32_t start, int32_t stop, int32_t step, SweepPlan* plan, std::string* error);

// `perDecade` points per factor of ten from START towards STOP (either way),
// each rounded to whole hertz, up to the last one that does not pass STOP; a
// point that rounds to the one before it is left out. START and STOP above 0.
bool planLogSweep(int32_t start, int32_t stop, uint32_t perDecade, SweepPlan* plan, std::string* error);

// The k-th frequency, k from 0 to count - 1.
int32_t sweepPoint(const SweepPlan& plan, uint64_t k);

// When frame k is due: start + k * dwell, so that a late frame never
// delays the ones after it.
uint64_t frameDueMicros(uint64_t startMicros, uint64_t k, uint32_t dwellMillis);

// Microseconds the line takes for one command frame at `BaudRate`: ten bit
// times (start, eight data, stop) per byte. 0 for a BaudRate of 0 or less.
uint64_t frameLineMicros(int32_t BaudRate);

// False, with a message, when frames `dwellMillis` apart would not fit on the
// line at `BaudRate` (or there is no line speed to fit them to).
bool dwellFitsLine(uint32_t dwellMillis, int32_t BaudRate, std::string* error);
