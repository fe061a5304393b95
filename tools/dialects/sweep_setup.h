#pragma once
// What a channel's sweeps and lists are set to (SCPI-99's FREQuency:MODE,
// STARt, STOP, CENTer, SPAN, the SWEep and LIST subsystems and the trigger
// source), their defaults and bounds, and how the linked settings move
// together. Values are kept as they are set, checked one by one against
// their own bounds only: a sweep is checked whole when it is started.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class FrequencyMode : uint8_t { Fixed, Sweep, List };
enum class TriggerSource : uint8_t { Immediate, Bus };

struct SweepSetup {
  FrequencyMode mode;
  double start, stop;  // hertz; CENTer and SPAN are (start + stop) / 2 and stop - start
  uint32_t points;     // of a sweep
  bool logarithmic;    // SPACing LOGarithmic
  double time;         // seconds the whole sweep takes; each point's dwell is time / points
  bool down;           // DIRection DOWN: from STOP to STARt
  TriggerSource trigger;
  std::vector<double> listFrequencies;  // hertz
  std::vector<double> listDwells;       // seconds: one for every point, or one per point
};

// The *RST values: mode FIXed; 100 Hz to 1 kHz in 10 linear points, up, in
// 1 s (a dwell of 0.1 s); a list of one point, 1 kHz, with a dwell of
// 0.1 s; trigger IMMediate.
SweepSetup defaultSweepSetup();

// The bounds of the settings (a dwell's lower bound is the line's: see
// shortestDwellSeconds).
constexpr uint32_t kFewestSweepPoints = 2;
constexpr uint32_t kMostSweepPoints = 65535;
constexpr std::size_t kMostListPoints = 1000;
constexpr double kLongestSweepSeconds = 86400;  // a sweep's TIME, and each dwell of a list

double sweepCenter(const SweepSetup& setup);
double sweepSpan(const SweepSetup& setup);
double sweepDwell(const SweepSetup& setup);

// SCPI-99's links: STARt keeps STOP, STOP keeps STARt (CENTer and SPAN
// follow); CENTer keeps SPAN, SPAN keeps CENTer (STARt and STOP follow).
void setSweepStart(SweepSetup* setup, double hz);
void setSweepStop(SweepSetup* setup, double hz);
void setSweepCenter(SweepSetup* setup, double hz);
void setSweepSpan(SweepSetup* setup, double hz);

// POINts keeps TIME (each dwell follows); DWELl sets TIME to dwell x points.
void setSweepPoints(SweepSetup* setup, uint32_t points);
void setSweepDwell(SweepSetup* setup, double seconds);

// The shortest dwell the line allows: one frame on it, kFrameLineBits /
// BaudRate seconds; 0 for a BaudRate of 0 or less (no line speed).
double shortestDwellSeconds(int32_t BaudRate);

// Whether `seconds` is at least one frame on the line, within a rounding
// error (a millionth of a millionth), so that the shortest dwell, typed
// back as it is answered, or TIME MINimum divided by POINts, passes.
bool dwellFitsLine(double seconds, int32_t BaudRate);
