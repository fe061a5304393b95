// Where the panel's start-up time goes: the panel's own start-up steps, in the
// panel's order and from the panel's libraries, each timed, then the window's
// first painting. Built with the panel's manifest so that it loads the same
// system libraries.
//   startup_steps.exe OUT.json     writes the times in ms, then ends the panel
#include <windows.h>

#include <cstdio>

#include "app/app_state.h"
#include "app/channel_actions.h"
#include "app/numbers.h"
#include "app/program.h"
#include "link/serial_link.h"
#include "settings/settings_store.h"
#include "ui/control_ids.h"
#include "ui/view.h"

namespace {

struct Step {
  const char* name;
  double endMs;  // since the process was created
};

Step steps[12];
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

  initGuiToolkit();
  stamp("initGuiToolkit");
  createFonts();
  stamp("createFonts");
  loadPictures();
  stamp("loadPictures");
  if (!loadSettings()) return 1;  // the benchmark gives it a usable file and port
  stamp("loadSettings");
  if (!openSerialLink()) return 1;
  stamp("openSerialLink");
  buildMainWindow();
  stamp("buildMainWindow");
  setFieldText(FreqEdit1, formatNumber(appState.Channel1.Freq));
  setFieldText(FreqEdit2, formatNumber(appState.Channel2.Freq));
  selectWaveform(1);
  selectWaveform(2);
  stamp("field texts and waveforms");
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
