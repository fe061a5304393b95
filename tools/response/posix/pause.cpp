#include <time.h>

#include <cerrno>

#include "tools/response/pause.h"

void pauseMillis(double millis) {
  if (millis <= 0) return;
  timespec due;
  ::clock_gettime(CLOCK_MONOTONIC, &due);
  const long long nanos = due.tv_nsec + static_cast<long long>(millis * 1e6);
  due.tv_sec += static_cast<time_t>(nanos / 1000000000);
  due.tv_nsec = static_cast<long>(nanos % 1000000000);
  // A signal (Ctrl+C) ends the sleep early: sleep on to the same moment.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}
