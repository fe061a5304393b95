#include "app/program.h"

#include "app/app_state.h"
#include "app/channel_actions.h"
#include "app/numbers.h"
#include "app/process.h"
#include "link/serial_link.h"
#include "settings/settings_store.h"
#include "ui/control_ids.h"
#include "ui/texts.h"
#include "ui/view.h"

namespace {

// A start-up step that failed: tell the user, then end as every run ends.
[[noreturn]] void endAfterStartupError(const std::string& text) {
  showErrorBox(text);
  endProgram();
}

}  // namespace

void runProgram() {
  initGuiToolkit();
  createFonts();
  loadPictures();
  if (!loadSettings()) endAfterStartupError(TEXT_CANNOT_CREATE_SETTINGS);
  if (!openSerialLink()) endAfterStartupError(TEXT_NO_ACCESS_TO + serialPortName());
  if (!buildMainWindow()) {
    // Without a window no close request can ever arrive; end at once.
    endProgram();
  }
  setFieldText(FreqEdit1, formatNumber(appState.Channel1.Freq));
  setFieldText(FreqEdit2, formatNumber(appState.Channel2.Freq));
  selectWaveform(1);
  selectWaveform(2);
  runEventLoop();
  endProgram();
}

void runEventLoop() {
  for (;;) {
    const UiEvent event = waitForEvent();
    if (event.kind == UiEventKind::Close) return;
    dispatchControlEvent(event.control);
  }
}

void endProgram() {
  closeSerialLink();
  flushSettings();
  releaseMainWindow();  // the window layer knows whether one was built
  releasePictures();
  releaseFonts();
  exitProcess(0);
}
