#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <timeapi.h>

#include "tools/common/sweep_clock.h"

namespace {

volatile LONG stopAsked = 0;
HANDLE stopEvent = nullptr;  // set by the console handler: ends a wait at once

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      // The signal numbers of the POSIX build: SIGHUP for a closed window.
      InterlockedExchange(&stopAsked, event == CTRL_CLOSE_EVENT ? 1 : 2);
      if (stopEvent != nullptr) SetEvent(stopEvent);
      return TRUE;
    default:
      return FALSE;
  }
}

uint64_t counterFrequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<uint64_t>(f.QuadPart);
}

}  // namespace

void watchForStopRequest() {
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  // Millisecond timer resolution for the waits (the default is 15.6 ms);
  // the system takes it back when the process ends.
  timeBeginPeriod(1);
}

bool stopRequested() { return InterlockedCompareExchange(&stopAsked, 0, 0) != 0; }

int stopSignalNumber() { return static_cast<int>(InterlockedCompareExchange(&stopAsked, 0, 0)); }

uint64_t clockMicros() {
  static const uint64_t frequency = counterFrequency();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

bool waitUntilMicros(uint64_t due) {
  for (;;) {
    if (stopRequested()) return false;
    const uint64_t now = clockMicros();
    if (now >= due) return true;
    const uint64_t left = due - now;
    // Whole milliseconds in a wait that Ctrl+C ends; the last part of a
    // millisecond by yielding, since a wait may run a timer tick long.
    const DWORD millis = static_cast<DWORD>(left / 1000u);
    if (millis >= 2) {
      if (WaitForSingleObject(stopEvent, millis - 1) == WAIT_OBJECT_0) return false;
    } else {
      Sleep(0);
    }
  }
}
