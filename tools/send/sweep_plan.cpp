#include "tools/send/sweep_plan.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "link/command_frame.h"

namespace {

constexpr uint64_t kBitsPerByte = 10;  // 8N1: start bit, eight data bits, stop bit
constexpr uint64_t kFrameBits = std::tuple_size<CommandFrame>::value * kBitsPerByte;

// 10^(k / perDecade) times `start` (or divided, downwards). Whole decades are
// exact powers of ten, so the points on them are met exactly.
double logPoint(int32_t start, bool up, uint64_t k, uint32_t perDecade) {
  double decades = 1;
  for (uint64_t d = k / perDecade; d > 0; --d) decades *= 10;
  const uint64_t rest = k % perDecade;
  const double factor = rest == 0 ? decades : decades * std::pow(10.0, static_cast<double>(rest) / perDecade);
  return up ? start * factor : start / factor;
}

}  // namespace

bool planLinearSweep(int32_t start, int32_t stop, int32_t step, SweepPlan* plan, std::string* error) {
  if (step == 0) {
    *error = "STEP is 0: the sweep would never reach STOP";
    return false;
  }
  const int64_t span = static_cast<int64_t>(stop) - start;
  if ((span > 0 && step < 0) || (span < 0 && step > 0)) {
    *error = "STEP " + std::to_string(step) + " leads away from STOP (" + std::to_string(start) + " to " +
             std::to_string(stop) + "); give it the other sign";
    return false;
  }
  *plan = SweepPlan{};
  plan->count = static_cast<uint64_t>(span / step) + 1;
  plan->start = start;
  plan->step = step;
  return true;
}

bool planLogSweep(int32_t start, int32_t stop, uint32_t perDecade, SweepPlan* plan, std::string* error) {
  if (start <= 0 || stop <= 0) {
    *error = "a logarithmic sweep needs START and STOP above 0 Hz";
    return false;
  }
  if (perDecade == 0) {
    *error = "--log needs at least 1 point per decade";
    return false;
  }
  *plan = SweepPlan{};
  const bool up = stop >= start;
  for (uint64_t k = 0;; ++k) {
    const double point = std::nearbyint(logPoint(start, up, k, perDecade));
    if (up ? point > stop : point < stop) break;
    const int32_t freq = static_cast<int32_t>(point);
    if (plan->points.empty() || plan->points.back() != freq) plan->points.push_back(freq);
    if (start == stop) break;
  }
  plan->count = plan->points.size();
  return true;
}

int32_t sweepPoint(const SweepPlan& plan, uint64_t k) {
  if (!plan.points.empty()) return plan.points[k];
  return static_cast<int32_t>(plan.start + static_cast<int64_t>(k) * plan.step);
}

uint64_t frameDueMicros(uint64_t startMicros, uint64_t k, uint32_t dwellMillis) {
  return startMicros + k * dwellMillis * uint64_t{1000};
}

uint64_t frameLineMicros(int32_t BaudRate) {
  if (BaudRate <= 0) return 0;
  const uint64_t baud = static_cast<uint64_t>(BaudRate);
  return (kFrameBits * 1000000 + baud - 1) / baud;
}

bool dwellFitsLine(uint32_t dwellMillis, int32_t BaudRate, std::string* error) {
  char text[160];
  if (BaudRate <= 0) {
    std::snprintf(text, sizeof text, "BaudRate %d is no line speed; a sweep needs one (give --baud N)",
                  static_cast<int>(BaudRate));
    *error = text;
    return false;
  }
  // Exact: dwell / 1000 s against kFrameBits / BaudRate s.
  if (uint64_t{dwellMillis} * static_cast<uint64_t>(BaudRate) >= kFrameBits * 1000) return true;
  std::snprintf(text, sizeof text, "--dwell %u ms is shorter than one frame on the line at %d baud (%.3f ms)",
                static_cast<unsigned>(dwellMillis), static_cast<int>(BaudRate),
                static_cast<double>(kFrameBits) * 1000.0 / BaudRate);
  *error = text;
  return false;
}
