/*
 * Measures one frequency: timebase, settle, amplitudes with rescaling until both fit, then the
 * repeated readings and their medians. Each change of a setting is followed by the same wait
 * before the next reading, since the trace must show the new state. An unmeasurable quantity ends
 * as an invalid `Reading` in a point that still counts as measured; a failed exchange with the
 * scope ends the point at once. `scales` carries over between calls, so a point starts from the
 * scales the last one settled on.
 */
#include "tools/response/point_measure.h"

#include <cmath>
#include <vector>

#include "tools/response/autoscale.h"
#include "tools/response/median.h"
#include "tools/response/pause.h"

namespace {

std::string channelCommand(const ScopeSession& session, const std::string& text, int channel) {
  return scopeCommand(text, channel, session.in, session.out, 0);
}

// The median of `readings`, or invalid when any of them is: a point the
// scope could not measure is never a number.
Reading medianReading(const std::vector<Reading>& readings) {
  std::vector<double> values;
  for (const Reading& r : readings) {
    if (!r.valid) return Reading{};
    values.push_back(r.value);
  }
  return Reading{true, medianOf(values)};
}

}  // namespace

bool gainOf(const ResponsePoint& point, double* gainDb) {
  if (!point.vin.valid || !point.vout.valid || !(point.vin.value > 0) || !(point.vout.value > 0)) return false;
  *gainDb = 20 * std::log10(point.vout.value / point.vin.value);
  return true;
}

// A setting of 0 or more is taken as it stands, even below the scope's update time. Otherwise, 1
// kHz with 4 periods on ten divisions takes 0.5 ms a division, a 5 ms screen and so 10 ms, raised
// to `updateMillis` if that is longer.
double settleMillisFor(double hz, const PointSettings& settings, const ScopeFamily& family) {
  if (settings.settleMillis >= 0) return settings.settleMillis;
  const double screen = timebaseFor(hz, settings.periods, family) * family.horizontalDivisions;
  const double twoScreens = 2000 * screen;
  return twoScreens > family.updateMillis ? twoScreens : family.updateMillis;
}

PointOutcome measurePoint(ScopeSession* session, const PointSettings& settings, double hz, double scales[2],
                          ResponsePoint* point) {
  const ScopeFamily& family = *session->family;
  *point = ResponsePoint{};
  point->hz = hz;
  const double wait = settleMillisFor(hz, settings, family);
  if (!sendSetting(session, scopeCommand(family.timebaseSet, 0, session->in, session->out,
                                         timebaseFor(hz, settings.periods, family))))
    return PointOutcome::LinkFailed;
  pauseMillis(wait);

  const int channels[2] = {session->in, session->out};
  Reading first[2];
  // Both channels are read and judged before either is changed, so one wait serves both. After six
  // rounds of changes a seventh reading is judged but no longer acted on.
  for (int change = 0;; ++change) {
    bool moved = false;
    ScaleVerdict verdicts[2];
    for (int c = 0; c < 2; ++c) {
      if (!queryReading(session, channelCommand(*session, family.vppQuery, channels[c]), &first[c]))
        return PointOutcome::LinkFailed;
      verdicts[c] = judgeScale(first[c].valid, first[c].value, scales[c], family);
    }
    if (change == kMostScaleChanges) {
      for (int c = 0; c < 2; ++c) {
        if (verdicts[c] == ScaleVerdict::Clipped) first[c] = Reading{};
      }
      break;
    }
    for (int c = 0; c < 2; ++c) {
      if (verdicts[c] == ScaleVerdict::Fits) continue;
      const double next = nextScale(verdicts[c], first[c].value, scales[c], family);
      if (next == scales[c]) {
        // The range ends here: a small trace stands, a clipped one is no number.
        if (verdicts[c] == ScaleVerdict::Clipped) first[c] = Reading{};
        continue;
      }
      // `scales[c]` receives what the scope reports back, not `next`, so the following verdict is
      // judged against the scale really in force.
      if (!setScale(session, channels[c], next, &scales[c])) return PointOutcome::LinkFailed;
      moved = true;
    }
    if (!moved) break;
    ++point->scaleChanges;
    pauseMillis(wait);
  }

  // The readings that ended the scaling loop serve as the first of each amplitude, so round 0 asks
  // for the phase alone. `average` must be at least 1, or `phase` would reach `medianOf` empty.
  std::vector<Reading> vin{first[0]}, vout{first[1]}, phase;
  // Nothing has changed between repeats, so the shorter of the two times is enough.
  const double between = wait < family.updateMillis ? wait : family.updateMillis;
  for (uint32_t k = 0; k < settings.average; ++k) {
    if (k > 0) {
      pauseMillis(between);
      Reading r;
      if (!queryReading(session, channelCommand(*session, family.vppQuery, session->in), &r))
        return PointOutcome::LinkFailed;
      vin.push_back(r);
      if (!queryReading(session, channelCommand(*session, family.vppQuery, session->out), &r))
        return PointOutcome::LinkFailed;
      vout.push_back(r);
    }
    Reading p;
    if (!queryReading(session, scopeCommand(family.phaseQuery, 0, session->in, session->out, 0), &p))
      return PointOutcome::LinkFailed;
    if (p.valid) p.value *= family.phaseSign;
    phase.push_back(p);
  }
  point->vin = medianReading(vin);
  point->vout = medianReading(vout);
  point->phase = medianReading(phase);
  return PointOutcome::Measured;
}
