/*
 * Plans the sweep's frequencies, by total count or by points per decade, upwards or downwards.
 * Both planners check the ends and the size before they clear `points`, so a refused plan leaves
 * the caller's list as it was and sets `error`.
 */
#include "tools/response/response_points.h"

#include <cmath>

namespace {

// A last point this close to `to` (relative) is `to`.
constexpr double kSameFrequency = 1e-9;

// Takes a double so that a huge decades-times-density product is compared before it could overflow
// an integer.
bool tooMany(double count, std::string* error) {
  if (count <= kMostResponsePoints) return false;
  *error = "more than " + std::to_string(kMostResponsePoints) + " points";
  return true;
}

// A response has a period to show and a phase to read: no point at 0 Hz.
bool aboveZero(double from, double to, std::string* error) {
  if (from > 0 && to > 0) return true;
  *error = "a frequency response needs --from and --to above 0 Hz";
  return false;
}

}  // namespace

bool planResponseCount(double from, double to, uint32_t count, bool linear, std::vector<double>* points,
                       std::string* error) {
  if (!aboveZero(from, to, error)) return false;
  if (count == 0 || tooMany(count, error)) {
    if (count == 0) *error = "--points takes at least 1";
    return false;
  }
  points->clear();
  for (uint32_t k = 0; k < count; ++k) {
    // A single point has no interval to divide by; its share is 0.
    const double share = count == 1 ? 0.0 : static_cast<double>(k) / (count - 1);
    const double hz = linear ? from + (to - from) * share : from * std::pow(to / from, share);
    // The ends are copied, not computed, so rounding in `pow` cannot shift them.
    points->push_back(k == 0 ? from : k + 1 == count ? to : hz);
  }
  return true;
}

bool planResponsePerDecade(double from, double to, uint32_t perDecade, std::vector<double>* points,
                           std::string* error) {
  if (!aboveZero(from, to, error)) return false;
  const double decades = std::fabs(std::log10(to / from));
  // The 2 allows for the first and last points: 10 Hz to 1 kHz at 2 a decade counts as 6 here and
  // yields 5.
  if (tooMany(decades * perDecade + 2, error)) return false;
  const double direction = to >= from ? 1 : -1;
  points->clear();
  for (uint32_t k = 0;; ++k) {
    // Computed from `from` each time, so errors do not add up. `perDecade` must be at least 1, as
    // it divides the exponent.
    const double hz = from * std::pow(10.0, direction * k / perDecade);
    const bool past = direction > 0 ? hz > to * (1 + kSameFrequency) : hz < to * (1 - kSameFrequency);
    if (past) break;
    // A point that falls on `to` is left to the push after the loop, which adds the exact value
    // once. With `from` equal to `to` this gives a single point.
    if (std::fabs(hz - to) <= to * kSameFrequency) break;
    points->push_back(hz);
  }
  points->push_back(to);
  return true;
}
