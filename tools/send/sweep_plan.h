#pragma once
// Which frequencies a sweep sends, in which order, and when.
#include <cstdint>
#include <string>
#include <vector>

#include "link/command_frame.h"

// Frequencies in hertz, binary64; every point lies from START to STOP, both
// included, so a check of those two covers the sweep.
struct SweepPlan {
  uint64_t count = 0;            // frames in the sweep, at least 1
  double start = 0;              // linear: the first frequency ...
  double step = 0;               // ... the distance between two ...
  double stop = 0;               // ... and the end none passes
  std::vector<double> points;    // logarithmic and lists: every frequency, in order
};

// The most frames one sweep plans: 2^32, a STEP of 1 Hz over every word.
constexpr uint64_t kMostSweepFrames = uint64_t{1} << 32;

// START, START + k * STEP, ... up to the last one that does not pass STOP.
// Refuses a STEP of 0, one whose sign leads away from STOP, and one that
// gives more than kMostSweepFrames frames. A point within a rounding error
// (a millionth of a millionth of the span) of STOP counts as STOP: 0.1 to
// 0.3 by 0.1 is three points, the last one 0.3.
bool planLinearSweep(double start, double stop, double step, SweepPlan* plan, std::string* error);

// `perDecade` points per factor of ten from START towards STOP (either way),
// kept as they are (1 to 10 at 10 per decade is 1, 1.2589..., 1.5848..., ...,
// 10), up to the last one that does not pass STOP. START and STOP above 0.
bool planLogSweep(double start, double stop, uint32_t perDecade, SweepPlan* plan, std::string* error);

// The frequencies of a list, in their order.
void planList(const std::vector<double>& frequencies, SweepPlan* plan);

// The k-th frequency, k from 0 to count - 1.
double sweepPoint(const SweepPlan& plan, uint64_t k);

// How many points lie above `limit`, and in `first` the first of them in
// the sweep's order (untouched for none).
uint64_t pointsAbove(const SweepPlan& plan, double limit, double* first);

// When frame k is due: start + k * dwell, so that a late frame never
// delays the ones after it.
uint64_t frameDueMicros(uint64_t startMicros, uint64_t k, uint32_t dwellMillis);

// False, with a message, when frames `dwellMillis` apart would not fit on the
// line at `BaudRate` (or there is no line speed to fit them to).
bool dwellFitsLine(uint32_t dwellMillis, int32_t BaudRate, std::string* error);
