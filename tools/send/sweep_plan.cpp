#include "tools/send/sweep_plan.h"

#include <cmath>
#include <cstdio>

#include "link/command_frame.h"
#include "tools/common/frequency_text.h"
#include "tools/common/sweep_points.h"

namespace {

// How far past STOP a computed point may lie and still be STOP: binary64
// fractions (0.1, 0.2) are a few units in the last place off.
constexpr double kRoundingSlack = 1e-12;

}  // namespace

bool planLinearSweep(double start, double stop, double step, SweepPlan* plan, std::string* error) {
  if (step == 0) {
    *error = "STEP is 0: the sweep would never reach STOP";
    return false;
  }
  const double span = stop - start;
  if ((span > 0 && step < 0) || (span < 0 && step > 0)) {
    *error = "STEP " + frequencyText(step) + " leads away from STOP (" + frequencyText(start) + " to " +
             frequencyText(stop) + "); give it the other sign";
    return false;
  }
  // Whole hertz give whole quotients or ones at least 2^-31 below the next
  // whole number, far more than the slack: their counts are exact.
  const double steps = std::floor(span / step * (1 + kRoundingSlack));
  if (!(steps < static_cast<double>(kMostSweepFrames))) {
    *error = "STEP " + frequencyText(step) + " from " + frequencyText(start) + " to " + frequencyText(stop) +
             " gives more than " + std::to_string(kMostSweepFrames) + " frames";
    return false;
  }
  *plan = SweepPlan{};
  plan->count = static_cast<uint64_t>(steps) + 1;
  plan->start = start;
  plan->step = step;
  plan->stop = stop;
  return true;
}

bool planLogSweep(double start, double stop, uint32_t perDecade, SweepPlan* plan, std::string* error) {
  if (!(start > 0 && stop > 0)) {
    *error = "a logarithmic sweep needs START and STOP above 0 Hz";
    return false;
  }
  if (perDecade == 0) {
    *error = "--log needs at least 1 point per decade";
    return false;
  }
  *plan = SweepPlan{};
  const bool up = stop >= start;
  const double end = up ? stop * (1 + kRoundingSlack) : stop * (1 - kRoundingSlack);
  for (uint64_t k = 0;; ++k) {
    double point = logSweepPoint(start, up, k, perDecade);
    if (up ? point > end : point < end) break;
    if (up ? point > stop : point < stop) point = stop;
    plan->points.push_back(point);
    if (point == stop) break;
  }
  plan->count = plan->points.size();
  return true;
}

void planList(const std::vector<double>& frequencies, SweepPlan* plan) {
  *plan = SweepPlan{};
  plan->points = frequencies;
  plan->count = frequencies.size();
}

double sweepPoint(const SweepPlan& plan, uint64_t k) {
  if (!plan.points.empty()) return plan.points[k];
  return linearSweepPoint(plan.start, plan.step, plan.stop, k);
}

uint64_t pointsAbove(const SweepPlan& plan, double limit, double* first) {
  uint64_t count = 0;
  if (!plan.points.empty()) {
    for (double point : plan.points) {
      if (point > limit && count++ == 0) *first = point;
    }
    return count;
  }
  // A linear sweep is monotonic: the points above form one run, at its end
  // going up and at its start going down. Found by halving, not by visiting
  // up to 2^32 points.
  const bool up = plan.step > 0;
  uint64_t low = 0, high = plan.count;  // the boundary k is in [low, high]
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if ((sweepPoint(plan, mid) > limit) == up) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // Going up, points low .. count - 1 are above; going down, points 0 .. low - 1.
  count = up ? plan.count - low : low;
  if (count != 0) *first = sweepPoint(plan, up ? low : 0);
  return count;
}

uint64_t frameDueMicros(uint64_t startMicros, uint64_t k, uint32_t dwellMillis) {
  return startMicros + k * dwellMillis * uint64_t{1000};
}

bool dwellFitsLine(uint32_t dwellMillis, int32_t BaudRate, std::string* error) {
  char text[160];
  if (BaudRate <= 0) {
    std::snprintf(text, sizeof text, "BaudRate %d is no line speed; a sweep needs one (give --baud N)",
                  static_cast<int>(BaudRate));
    *error = text;
    return false;
  }
  // Exact: dwell / 1000 s against kFrameLineBits / BaudRate s.
  if (uint64_t{dwellMillis} * static_cast<uint64_t>(BaudRate) >= uint64_t{kFrameLineBits} * 1000) return true;
  std::snprintf(text, sizeof text, "--dwell %u ms is shorter than one frame on the line at %d baud (%.3f ms)",
                static_cast<unsigned>(dwellMillis), static_cast<int>(BaudRate),
                static_cast<double>(kFrameLineBits) * 1000.0 / BaudRate);
  *error = text;
  return false;
}
