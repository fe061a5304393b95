/*
 * Serves the tools' clock and stop calls from one global: a wait jumps time forward at once, or
 * fails if stop is set.
 */
#include "tests/fakes/fake_tool_clock.h"

#include "tools/common/sweep_clock.h"

FakeToolClock fakeToolClock;

void watchForStopRequest() {}
bool stopRequested() { return fakeToolClock.stop; }
int stopSignalNumber() { return fakeToolClock.stop ? 15 : 0; }
uint64_t clockMicros() { return fakeToolClock.nowMicros; }

bool waitUntilMicros(uint64_t due) {
  if (fakeToolClock.stop) return false;
  if (due > fakeToolClock.nowMicros) fakeToolClock.nowMicros = due;
  return true;
}
