#pragma once
// A fake of the tools' clock and stop request (tools/common/sweep_clock.h):
// time moves only when a test moves it.
#include <cstdint>

struct FakeToolClock {
  uint64_t nowMicros = 1000000;
  bool stop = false;
};

extern FakeToolClock fakeToolClock;
