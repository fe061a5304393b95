#pragma once
// Seam of the sender: the monotonic clock a sweep keeps time by, and the stop
// request (Ctrl+C). POSIX and Win32 define these; the tests link a fake.
#include <cstdint>

// Starts listening for Ctrl+C (SIGINT and SIGTERM; on Windows the console's
// control events) so that it asks for a stop instead of ending the process.
void watchForStopRequest();

// True once a stop has been asked for.
bool stopRequested();

// Microseconds on a clock that never jumps (not the time of day).
uint64_t clockMicros();

// Waits until clockMicros() reaches `due`. False, at once, when a stop is
// asked for before or during the wait.
bool waitUntilMicros(uint64_t due);
