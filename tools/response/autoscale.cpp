#include "tools/response/autoscale.h"

#include <cmath>

namespace {

// A trace of at least this share of the screen's height touches its edge:
// the scope saw its tops cut off.
constexpr double kClippedShare = 0.95;
constexpr double kSmallShare = 0.2;   // under a fifth of the screen
constexpr double kAimedShare = 0.6;   // where a rescaled trace is aimed at
constexpr double kClippedGrowth = 2.5;

double clamped(double scale, const ScopeFamily& family) {
  if (scale < family.leastScale) return family.leastScale;
  if (scale > family.mostScale) return family.mostScale;
  return scale;
}

}  // namespace

double stepAtOrAbove(double value) {
  const double decade = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    // A value that is a step but for rounding (0.2 as 0.19999999999999998) is that step.
    if (step * decade >= value * (1 - 1e-9)) return step * decade;
  }
  return 10 * decade;
}

ScaleVerdict judgeScale(bool valid, double vpp, double voltsPerDiv, const ScopeFamily& family) {
  if (!valid) return ScaleVerdict::Clipped;
  const double screen = voltsPerDiv * family.verticalDivisions;
  if (vpp >= kClippedShare * screen) return ScaleVerdict::Clipped;
  if (vpp < kSmallShare * screen) return ScaleVerdict::Small;
  return ScaleVerdict::Fits;
}

double nextScale(ScaleVerdict verdict, double vpp, double voltsPerDiv, const ScopeFamily& family) {
  double wanted = voltsPerDiv;
  if (verdict == ScaleVerdict::Clipped) wanted = stepAtOrAbove(voltsPerDiv * kClippedGrowth);
  if (verdict == ScaleVerdict::Small) wanted = stepAtOrAbove(vpp / (kAimedShare * family.verticalDivisions));
  return clamped(wanted, family);
}

double timebaseFor(double hz, double periods, const ScopeFamily& family) {
  return stepAtOrAbove(periods / (hz * family.horizontalDivisions));
}
