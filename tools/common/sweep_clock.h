#pragma once
// Seam of the sender: the monotonic clock a sweep keeps time by, and the stop
// request (Ctrl+C). POSIX and Win32 define these; the tests link a fake.
#include <cstdint>

// Starts listening for Ctrl+C (SIGINT, SIGTERM and SIGHUP; on Windows the
// console's control events) so that it asks for a stop instead of ending the
// process. A closed standard output becomes a failed write, not a signal
// (SIGPIPE is ignored).
void watchForStopRequest();

// True once a stop has been asked for.
bool stopRequested();

// The signal that asked for the stop, for the exit code 128 + it: 2 for
// Ctrl+C (SIGINT), 15 for SIGTERM, 1 for SIGHUP or a closed console window;
// 0 before any.
int stopSignalNumber();

// Microseconds on a clock that never jumps (not the time of day).
uint64_t clockMicros();

// Waits until clockMicros() reaches `due`. False, at once, when a stop is
// asked for before or during the wait.
bool waitUntilMicros(uint64_t due);
