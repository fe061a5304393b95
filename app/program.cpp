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
// The end of the session is a way out too: there is no close request then,
// and the process may be ended as soon as the window has been told, so the
// run ends at once, as it ends after a close.
void runEventLoop() {
  setSessionEndReaction(endProgram);
  for (;;) {
    const UiEvent event = waitForEvent();
    switch (event.kind) {
      case UiEventKind::Close:
        return;
      case UiEventKind::FieldEnter:
        dispatchFieldEnter(event.control);
        break;
      case UiEventKind::Control:
        dispatchControlEvent(event.control);
        break;
    }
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
