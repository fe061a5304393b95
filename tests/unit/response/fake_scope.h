#pragma once
// A fake oscilloscope behind the scope link's seam, speaking the rigol
// family's commands: an RC low-pass between its input and output channels,
// traces clipped at the screen's edge (or, as Keysight's do, answered
// 9.9E37) when the scale is too small, invalid readings on request, and a
// record of every command. One global instance; reset it in SetUp. Also
// the clock seam, faked.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct FakeScope {
  std::string idn = "RIGOL TECHNOLOGIES,DS1104Z,DS1ZA000000000,00.04.04.SP4";
  bool refuseOpen = false;
  double hz = 1000;             // the generator's frequency at the input
  double cornerHz = 1000;       // the low-pass's -3 dB point
  double inVpp = 2;             // the input's amplitude
  double scales[5] = {0, 0.5, 0.5, 0.5, 0.5};  // volts per division, by channel
  double timebase = 0.001;
  bool clippedAsInvalid = false;  // a clipped trace answers 9.9E37 instead of the screen's height
  std::set<int> clippedAlways;    // channels whose trace never fits (a probe on the wrong range)
  std::set<int> invalidVoutAtCall;  // the output's vpp answers 9.9E37 from these points (index of setFrequency) on
  std::set<int> invalidPhaseAtPoint;
  std::vector<double> phaseAnswers;  // answered in turn when not empty (degrees, the scope's sign)
  std::string garbageFor;       // a query containing this answers "garbage"
  std::string silentFor;        // a query containing this gets no answer (the link fails)
  int point = -1;               // which point the generator is on
  std::vector<std::string> log;  // every command and query, in order
  std::function<void(const std::string&)> onQuery;  // called with each query before it is answered
  int scaleSets = 0;
};

extern FakeScope scope;

// The sender's clock and stop request (sweep_clock.h) and the settle's
// pause (pause.h), faked: waits take no time, a test sets `stop` as Ctrl+C
// would (SIGINT, signal 2).
struct FakeClock {
  uint64_t now = 1000000;       // microseconds
  std::vector<uint64_t> waits;  // every wait's length
  bool stop = false;
};
extern FakeClock fakeClock;

// The output's peak-to-peak volts and phase (degrees, a lag negative) of the circuit at `hz`.
double circuitVout(double hz);
double circuitPhase(double hz);
