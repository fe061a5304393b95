#include "app/program.h"

#include "app/channel_actions.h"
#include "app/process.h"
#include "app/startup_steps.h"
#include "link/serial_link.h"
#include "settings/settings_store.h"
#include "ui/view.h"

namespace {

// A start-up step that failed: tell the user if the step has words for it,
// then end as every run ends.
[[noreturn]] void endAfterStartupFailure(const StartupStep& step) {
  if (step.failureText != nullptr) showErrorBox(step.failureText());
  endProgram();
}

// Waits for events and dispatches control events until the window closes.
void runEventLoop() {
  for (;;) {
    const UiEvent event = waitForEvent();
    if (event.kind == UiEventKind::Close) return;
    dispatchControlEvent(event.control);
  }
}

}  // namespace

void runProgram() {
  for (const StartupStep& step : kStartupSteps) {
    if (!step.run()) endAfterStartupFailure(step);
  }
  runEventLoop();
  endProgram();
}

void endProgram() {
  closeSerialLink();
  flushSettings();
  releaseMainWindow();  // the window layer knows whether one was built
  releasePictures();
  releaseFonts();
  exitProcess(0);
}
