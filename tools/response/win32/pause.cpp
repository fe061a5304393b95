#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/response/pause.h"

// Ctrl+C reaches the process on a thread of its own: Sleep goes on.
void pauseMillis(double millis) {
  if (millis > 0) Sleep(static_cast<DWORD>(millis + 0.5));
}
