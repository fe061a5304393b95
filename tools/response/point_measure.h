#pragma once
// One point of the response: the generator at a frequency, the timebase set
// to show a few periods, the settle, both amplitudes read on scales that fit
// them, the phase, each read --average times and the median kept.
#include <cstdint>

#include "tools/response/scope_session.h"

struct PointSettings {
  double periods = 4;        // across the screen
  int32_t settleMillis = -1;  // -1: settleMillisFor
  uint32_t average = 1;      // readings of each quantity, the median kept
};

struct ResponsePoint {
  double hz = 0;       // what the generator puts out
  Reading vin;         // peak-to-peak volts
  Reading vout;
  Reading phase;       // degrees, the output's against the input (a lag is negative)
  int scaleChanges = 0;
};

// Gain in dB of a point, when both amplitudes are numbers above 0.
bool gainOf(const ResponsePoint& point, double* gainDb);

enum class PointOutcome {
  Measured,
  LinkFailed,  // the scope failed (session->error says how)
};

// The wait after a change: two screens' worth of periods, and at least the
// scope's own update.
double settleMillisFor(double hz, const PointSettings& settings, const ScopeFamily& family);

// Measures at `hz` (the generator already there), whole: a stop asked for
// meanwhile is for the sweep to see after it. `scales` holds the two
// channels' present volts per division and is kept up to date.
PointOutcome measurePoint(ScopeSession* session, const PointSettings& settings, double hz, double scales[2],
                          ResponsePoint* point);
