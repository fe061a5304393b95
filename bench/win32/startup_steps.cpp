// Where the panel's start-up time goes: the panel's own table of start-up
// steps, walked as the panel walks it, each step timed, then the window's
// first painting. Built with the panel's manifest so that it loads the same
// system libraries.
//   startup_steps.exe OUT.json     writes the times in ms, then ends the panel
#include <windows.h>

#include <cstdio>

#include "app/program.h"
#include "app/startup_steps.h"

namespace {

struct Step {
  const char* name;
  double endMs;  // since the process was created
};

Step steps[kStartupStepCount + 2];
int stepCount = 0;
LARGE_INTEGER frequency, entryCounter;
double entryMs = 0;  // from process creation to this program's entry point

double fileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10000.0;
}

void stamp(const char* name) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  steps[stepCount++] = {name, entryMs + 1000.0 * static_cast<double>(now.QuadPart - entryCounter.QuadPart) /
                                            static_cast<double>(frequency.QuadPart)};
}

// Handles messages until none is left, paintings included: what the event
// loop does before its first wait.
void pumpUntilIdle() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR outPath, int) {
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&entryCounter);
  FILETIME created, exited, kernel, user, now;
  GetSystemTimePreciseAsFileTime(&now);
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  entryMs = fileTimeMs(now) - fileTimeMs(created);
  stamp("process start to entry point");

  for (const StartupStep& step : kStartupSteps) {
    if (!step.run()) return 1;  // the benchmark gives it a usable file, port and desktop
    stamp(step.name);
  }
  pumpUntilIdle();
  stamp("first painting");

  if (FILE* out = _wfopen(outPath, L"w")) {
    std::fprintf(out, "{\"steps\": [");
    double previous = 0;
    for (int i = 0; i < stepCount; ++i) {
      std::fprintf(out, "%s{\"step\": \"%s\", \"ms\": %.3f, \"end_ms\": %.3f}", i ? ", " : "", steps[i].name,
                   steps[i].endMs - previous, steps[i].endMs);
      previous = steps[i].endMs;
    }
    std::fprintf(out, "]}\n");
    std::fclose(out);
  }
  endProgram();
}
