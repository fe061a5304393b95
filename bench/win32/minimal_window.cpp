// Start-up baseline: a program that only opens a window of the panel's size
// and waits for events until it is closed.
#include "bench/win32/baseline_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (openBaselineWindow(instance, L"wavedesk bench: minimal window", baselineWindowProc) == nullptr) return 1;
  return runBaselineLoop();
}
