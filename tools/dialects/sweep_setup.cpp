/*
 * Holds the default sweep setup and the arithmetic between its settings. Only start, stop, points
 * and time are stored for a sweep's shape; centre, span and dwell are derived from them, so the
 * pairs can't disagree.
 */
#include "tools/dialects/sweep_setup.h"

#include "link/command_frame.h"

namespace {

// How far below one frame a dwell may lie and still fit: binary64 quotients
// (50 / 9600, TIME / POINts) are a few units in the last place off.
constexpr double kRoundingSlack = 1e-12;

}  // namespace

SweepSetup defaultSweepSetup() {
  SweepSetup setup{};
  setup.mode = FrequencyMode::Fixed;
  setup.start = 100.0;
  setup.stop = 1000.0;
  setup.points = 10;
  setup.logarithmic = false;
  setup.time = 1.0;
  setup.down = false;
  setup.trigger = TriggerSource::Immediate;
  setup.listFrequencies = {1000.0};
  setup.listDwells = {0.1};
  return setup;
}

double sweepCenter(const SweepSetup& setup) { return (setup.start + setup.stop) / 2; }
double sweepSpan(const SweepSetup& setup) { return setup.stop - setup.start; }
double sweepDwell(const SweepSetup& setup) { return setup.time / setup.points; }

void setSweepStart(SweepSetup* setup, double hz) { setup->start = hz; }
void setSweepStop(SweepSetup* setup, double hz) { setup->stop = hz; }

// The span is read before either end is written, since it depends on both. From 100 to 1000 Hz, a
// centre of 2000 Hz gives 1550 to 2450 Hz.
void setSweepCenter(SweepSetup* setup, double hz) {
  const double span = sweepSpan(*setup);
  setup->start = hz - span / 2;
  setup->stop = hz + span / 2;
}

// A negative span swaps the ends: -900 Hz around 550 Hz starts at 1000 and stops at 100 Hz.
void setSweepSpan(SweepSetup* setup, double hz) {
  const double center = sweepCenter(*setup);
  setup->start = center - hz / 2;
  setup->stop = center + hz / 2;
}

void setSweepPoints(SweepSetup* setup, uint32_t points) { setup->points = points; }
void setSweepDwell(SweepSetup* setup, double seconds) { setup->time = seconds * setup->points; }

double shortestDwellSeconds(int32_t BaudRate) {
  return BaudRate > 0 ? static_cast<double>(kFrameLineBits) / BaudRate : 0.0;
}

// Without a valid baud rate no dwell fits, although shortestDwellSeconds answers 0 then.
bool dwellFitsLine(double seconds, int32_t BaudRate) {
  return BaudRate > 0 && seconds * BaudRate >= kFrameLineBits * (1 - kRoundingSlack);
}
