/*
 * Turns a channel's sweep or list settings into the points to send and the microsecond offsets at
 * which they are due. planPass picks the sweep or list planner, which checks the settings, then
 * fills the plan. The offsets hold one entry more than the points, the last being the end of the
 * pass. A refusal gives an SCPI error and a detail text, and the plan is for use only after
 * kScpiNoError.
 */
#include "tools/dialects/pass_plan.h"

#include <algorithm>
#include <cmath>

#include "tools/common/sweep_points.h"
#include "tools/dialects/generator.h"
#include "tools/scpi/scpi_number.h"

namespace {

std::string hertz(double hz) { return formatScpiDecimal(hz) + " Hz"; }
std::string seconds(double s) { return formatScpiDecimal(s) + " s"; }

// The whole number of decades from `low` to `high` when high / low is an
// exact power of ten (1e1 .. 1e22, exact in binary64); 0 otherwise.
int wholeDecades(double low, double high) {
  const double ratio = high / low;
  double power = 1;
  for (int d = 1; d <= 22; ++d) {
    power *= 10;
    // The comparison is exact on purpose: 100 to 100000 gives ratio 1000 and 3 decades, while 100
    // to 99999 gives 0. Equal ends give ratio 1 and so 0 as well.
    if (ratio == power) return d;
  }
  return 0;
}

std::vector<double> logPoints(double from, double to, uint32_t count) {
  std::vector<double> points(count);
  const bool up = to >= from;
  // The larger end is put over the smaller, so a falling sweep finds its decades too.
  const int decades = up ? wholeDecades(from, to) : wholeDecades(to, from);
  const uint32_t steps = count - 1;
  for (uint32_t k = 0; k < count; ++k) {
    // Whole decades are used only when the steps divide evenly among them: 31 points over 3
    // decades make 30 steps, 10 to a decade.
    if (decades != 0 && steps % decades == 0) {
      points[k] = logSweepPoint(from, up, k, steps / decades);
    } else {
      // Equal ratios between neighbours: 100 to 400 in 3 points has 100 x 4^0.5 = 200 in the
      // middle.
      points[k] = from * std::pow(to / from, static_cast<double>(k) / steps);
    }
  }
  // The last point is set to the end itself, free of rounding. This write needs count to be at
  // least 1.
  points[steps] = to;
  return points;
}

std::vector<double> linearPoints(double from, double to, uint32_t count) {
  std::vector<double> points(count);
  // There is one step fewer than points: 100 to 200 in 5 points gives 25.
  const double step = (to - from) / (count - 1);
  for (uint32_t k = 0; k < count; ++k) points[k] = linearSweepPoint(from, step, to, k);
  points[count - 1] = to;
  return points;
}

// Offsets k x dwell from the start, each from k (no sum of rounded dwells).
std::vector<uint64_t> evenOffsets(double passSeconds, uint32_t count) {
  std::vector<uint64_t> offsets(count + 1);
  const double micros = passSeconds * 1e6;
  // A pass of 1 s with 3 points gives 0, 333333, 666667 and 1000000, where adding up a rounded
  // dwell would end at 999999.
  for (uint32_t k = 0; k <= count; ++k) offsets[k] = static_cast<uint64_t>(std::llround(k * micros / count));
  return offsets;
}

std::vector<uint64_t> listOffsets(const std::vector<double>& dwells, std::size_t count) {
  std::vector<uint64_t> offsets(count + 1);
  double sum = 0;
  for (std::size_t k = 0; k <= count; ++k) {
    // Only the stored offset is rounded, the running sum is not. Dwells of 0.5 and 0.25 s give 0,
    // 500000 and 750000.
    offsets[k] = static_cast<uint64_t>(std::llround(sum * 1e6));
    // A single dwell serves the whole list; otherwise dwells needs a value per point, which
    // planList has checked before calling.
    if (k < count) sum += dwells.size() == 1 ? dwells[0] : dwells[k];
  }
  return offsets;
}

std::string outOfRange(const Generator& generator, const std::string& what, double hz) {
  return what + " (" + hertz(hz) + ") is out of range (0 to " + hertz(highestGeneratorFrequency(generator)) + ")";
}

std::string tooShort(const std::string& what, double dwell, int32_t BaudRate) {
  return what + " " + seconds(dwell) + " is shorter than one frame on the line at " + std::to_string(BaudRate) +
         " baud; the shortest is " + seconds(shortestDwellSeconds(BaudRate));
}

ScpiError planSweep(const Generator& generator, const SweepSetup& setup, PassPlan* plan, std::string* detail) {
  for (double end : {setup.start, setup.stop}) {
    if (!generatorFrequencyInRange(generator, end)) {
      *detail = outOfRange(generator, end == setup.start ? "STARt" : "STOP", end);
      return kScpiDataOutOfRange;
    }
  }
  // A logarithmic sweep multiplies from point to point, and no ratio leads from or to 0.
  if (setup.logarithmic && (setup.start == 0.0 || setup.stop == 0.0)) {
    *detail = "a logarithmic sweep needs STARt and STOP above 0 Hz";
    return kScpiSettingsConflict;
  }
  if (!dwellFitsLine(sweepDwell(setup), generator.baudRate)) {
    *detail = tooShort("SWEep:DWELl (TIME / POINts)", sweepDwell(setup), generator.baudRate);
    return kScpiSettingsConflict;
  }
  plan->list = false;
  plan->points = sweepPoints(setup);
  // The computed points are checked as well as the ends, so that one that rounding moved out of
  // range is refused here and not sent. Messages count points from 1.
  for (std::size_t k = 0; k < plan->points.size(); ++k) {
    if (!generatorFrequencyInRange(generator, plan->points[k])) {
      *detail = outOfRange(generator, "point " + std::to_string(k + 1), plan->points[k]);
      return kScpiDataOutOfRange;
    }
  }
  plan->offsets = evenOffsets(setup.time, setup.points);
  return kScpiNoError;
}

ScpiError planList(const Generator& generator, const SweepSetup& setup, PassPlan* plan, std::string* detail) {
  const std::vector<double>& points = setup.listFrequencies;
  const std::vector<double>& dwells = setup.listDwells;
  if (points.empty()) {
    *detail = "LIST:FREQuency holds no points";
    return kScpiSettingsConflict;
  }
  // Both lengths are checked against the limit before they are compared with each other, so an
  // overlong list is reported as too much data.
  if (points.size() > kMostListPoints || dwells.size() > kMostListPoints) {
    *detail = "a list holds at most " + std::to_string(kMostListPoints) + " points";
    return kScpiTooMuchData;
  }
  // For 3 points, 1 or 3 dwells pass and 2 do not. No dwells at all are refused here too.
  if (dwells.size() != 1 && dwells.size() != points.size()) {
    *detail = "LIST:DWELl has " + std::to_string(dwells.size()) + " values for " + std::to_string(points.size()) +
              " points (give one for all, or one per point)";
    return kScpiListsNotSameLength;
  }
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (!generatorFrequencyInRange(generator, points[k])) {
      *detail = outOfRange(generator, "LIST:FREQuency point " + std::to_string(k + 1), points[k]);
      return kScpiDataOutOfRange;
    }
  }
  for (std::size_t k = 0; k < dwells.size(); ++k) {
    if (!dwellFitsLine(dwells[k], generator.baudRate)) {
      // One dwell shared by the list belongs to no single point, so no number is named.
      const std::string which = dwells.size() == 1 ? "" : " (point " + std::to_string(k + 1) + ")";
      *detail = tooShort("LIST:DWELl" + which, dwells[k], generator.baudRate);
      return kScpiSettingsConflict;
    }
  }
  plan->list = true;
  plan->points = points;
  plan->offsets = listOffsets(dwells, points.size());
  return kScpiNoError;
}

}  // namespace

// A downward sweep only exchanges the ends, so both spacings work in either direction. Nothing is
// checked here; planSweep tests the ends before and the points after.
std::vector<double> sweepPoints(const SweepSetup& setup) {
  const double from = setup.down ? setup.stop : setup.start;
  const double to = setup.down ? setup.start : setup.stop;
  return setup.logarithmic ? logPoints(from, to, setup.points) : linearPoints(from, to, setup.points);
}

// Channels count from 1. The plan is emptied first, so points of an earlier pass never survive a
// refusal.
ScpiError planPass(const Generator& generator, int channel, PassPlan* plan, std::string* detail) {
  const SweepSetup& setup = generator.channels[channel - 1].setup;
  *plan = PassPlan{};
  if (setup.mode == FrequencyMode::Fixed) {
    *detail = "FREQuency:MODE is FIXed; SWEep or LIST is what INITiate runs";
    return kScpiSettingsConflict;
  }
  // Tested before either planner runs, so the dwell checks get a line speed above 0.
  if (generator.baudRate <= 0) {
    *detail = "BaudRate " + std::to_string(generator.baudRate) + " is no line speed; a sweep needs one";
    return kScpiSettingsConflict;
  }
  return setup.mode == FrequencyMode::Sweep ? planSweep(generator, setup, plan, detail)
                                            : planList(generator, setup, plan, detail);
}

std::string passSpanText(const PassPlan& plan) {
  const std::string count = std::to_string(plan.points.size()) + " points";
  // An empty plan returns here, since the lines below read its first, last, lowest and highest
  // points.
  if (plan.points.empty()) return count;
  if (!plan.list) return count + " from " + formatScpiDecimal(plan.points.front()) + " to " + hertz(plan.points.back());
  // A list may be in any order, so its lowest and highest points are given: 300, 100, 200 reads as
  // 100 to 300. A sweep names its first and last, which shows its direction.
  const auto range = std::minmax_element(plan.points.begin(), plan.points.end());
  return count + ", " + formatScpiDecimal(*range.first) + " to " + hertz(*range.second);
}
