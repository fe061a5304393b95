#include <signal.h>
#include <time.h>

#include <cerrno>

#include "tools/common/posix/stop_signals.h"
#include "tools/common/sweep_clock.h"

namespace {

volatile sig_atomic_t stopAsked = 0;

void onStopSignal(int signal) { stopAsked = signal; }

}  // namespace

void watchForStopRequest() {
  // No SA_RESTART: the signal ends a sleep at once, and the sweep stops
  // before its next frame. A frame being written is finished first.
  catchStopSignals(onStopSignal);
  // A reader that went away (| head -1) shows as a failed write, after which
  // the sweep ends; never as a kill between a frame and its line.
  ::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return stopAsked != 0; }

int stopSignalNumber() { return stopAsked; }

uint64_t clockMicros() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

bool waitUntilMicros(uint64_t due) {
  timespec at;
  at.tv_sec = static_cast<time_t>(due / 1000000u);
  at.tv_nsec = static_cast<long>(due % 1000000u) * 1000;
  for (;;) {
    if (stopAsked) return false;
    const int result = ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    if (result == 0) return !stopAsked;
    if (result != EINTR) return !stopAsked;
  }
}
