/*
 * Replaces the scope link, the clock and the stop request with functions over two globals, so a
 * whole response run takes no real time. scopeQuery logs a query, lets onQuery update the
 * frequency and point, then has answer() compute the reading from that state. scopeWrite changes
 * the same state, so a scale set there decides whether a later VPP reading is clipped. Nothing
 * here resets the globals between tests.
 */
#include "tests/unit/response/fake_scope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/response/pause.h"
#include "tools/scope/scope_link.h"
#include "tools/common/sweep_clock.h"

FakeScope scope;
FakeClock fakeClock;

void watchForStopRequest() {}
bool stopRequested() { return fakeClock.stop; }
int stopSignalNumber() { return fakeClock.stop ? 2 : 0; }
uint64_t clockMicros() { return fakeClock.now; }
// A zero or negative pause is still recorded, as a wait of 0; 2.5 ms moves the clock on by 2500.
void pauseMillis(double millis) {
  const uint64_t micros = millis > 0 ? static_cast<uint64_t>(millis * 1000) : 0;
  fakeClock.waits.push_back(micros);
  fakeClock.now += micros;
}
// A stop returns before a wait is recorded. A due time already past records 0 and leaves the clock
// alone, so it never runs backwards.
bool waitUntilMicros(uint64_t due) {
  if (fakeClock.stop) return false;
  fakeClock.waits.push_back(due > fakeClock.now ? due - fakeClock.now : 0);
  if (due > fakeClock.now) fakeClock.now = due;
  return true;
}

double circuitVout(double hz) { return scope.inVpp / std::sqrt(1 + (hz / scope.cornerHz) * (hz / scope.cornerHz)); }
double circuitPhase(double hz) { return -std::atan(hz / scope.cornerHz) * 180 / 3.14159265358979323846; }

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6E", v);
  return text;
}

// atoi stops at the first non-digit, so ":CHANnel2:SCALe?" gives 2. The result indexes scales, so
// it must lie in 0 to 4.
int channelAfter(const std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + word.size());
}

std::string answer(const std::string& query) {
  if (query == "*IDN?") return scope.idn;
  // Must come before the ":SCALe?" search, which this query would also match, getting scales[0].
  if (query == ":TIMebase:MAIN:SCALe?") return number(scope.timebase);
  if (query.find(":SCALe?") != std::string::npos) return number(scope.scales[channelAfter(query, ":CHANnel")]);
  if (query.find("RPHase") != std::string::npos) {
    if (scope.invalidPhaseAtPoint.count(scope.point)) return "9.9E37";
    if (!scope.phaseAnswers.empty()) {
      const double next = scope.phaseAnswers.front();
      scope.phaseAnswers.erase(scope.phaseAnswers.begin());
      return number(next);
    }
    return number(-circuitPhase(scope.hz));  // positive when the second source lags
  }
  if (query.find("VPP") != std::string::npos) {
    const int channel = channelAfter(query, "CHANnel");
    const double vpp = channel == 1 ? scope.inVpp : circuitVout(scope.hz);
    if (channel != 1 && scope.invalidVoutAtCall.count(scope.point)) return "9.9E37";
    // The screen is eight divisions high: at 0.5 V each it holds 4 V and a 2 V trace fits; at 0.2
    // V it holds 1.6 V, and 1.6 is the reading.
    const double screen = 8 * scope.scales[channel];
    if (vpp > screen || scope.clippedAlways.count(channel)) return scope.clippedAsInvalid ? "9.9E37" : number(screen);
    return number(vpp);
  }
  return "unknown query";
}

}  // namespace

bool scopeOpen(const ScopeAddress&, ScopeLink* link, std::string* reason) {
  if (scope.refuseOpen) {
    *reason = "connection refused";
    return false;
  }
  *link = ScopeLink{};
  link->session = &scope;
  return true;
}

bool scopeWrite(ScopeLink*, const std::string& command, std::string*) {
  scope.log.push_back(command);
  const std::size_t blank = command.rfind(' ');
  const double value = std::atof(command.c_str() + blank + 1);
  if (command.compare(0, 21, ":TIMebase:MAIN:SCALe ") == 0) scope.timebase = value;
  if (command.find(":SCALe ") != std::string::npos && command.compare(0, 8, ":CHANnel") == 0) {
    scope.scales[channelAfter(command, ":CHANnel")] = value;
    ++scope.scaleSets;
  }
  return true;
}

bool scopeQuery(ScopeLink*, const std::string& query, std::string* text, std::string* reason) {
  scope.log.push_back(query);
  if (scope.onQuery) scope.onQuery(query);
  // An empty text is found in every query, so emptiness is tested first.
  if (!scope.silentFor.empty() && query.find(scope.silentFor) != std::string::npos) {
    *reason = "no answer within 5000 ms";
    return false;
  }
  *text = !scope.garbageFor.empty() && query.find(scope.garbageFor) != std::string::npos ? "garbage" : answer(query);
  return true;
}

void scopeClose(ScopeLink* link) { link->session = nullptr; }

const char* scopeLinkName(const ScopeLink&) { return "the fake scope's link"; }
