/*
 * Computes each sweep point from its index, so rounding errors do not add up from point to point.
 */
#include "tools/common/sweep_points.h"

#include <cmath>

double linearSweepPoint(double start, double step, double stop, uint64_t k) {
  const double point = start + static_cast<double>(k) * step;
  return (step > 0 ? point > stop : point < stop) ? stop : point;
}

double logSweepPoint(double start, bool up, uint64_t k, uint32_t perDecade) {
  double decades = 1;
  // With k = 25 and 10 per decade, this gives 100 and leaves 10^0.5.
  for (uint64_t d = k / perDecade; d > 0; --d) decades *= 10;
  const uint64_t rest = k % perDecade;
  const double factor = rest == 0 ? decades : decades * std::pow(10.0, static_cast<double>(rest) / perDecade);
  return up ? start * factor : start / factor;
}
