#include "app/startup_steps.h"

#include "app/channel_actions.h"
#include "base/app_state.h"
#include "base/numbers.h"
#include "link/serial_link.h"
#include "link/tuning_word.h"
#include "settings/load_settings.h"
#include "ui/control_ids.h"
#include "ui/texts.h"
#include "ui/view.h"

namespace {

bool startGuiToolkit() {
  initGuiToolkit();
  return true;
}

bool makeFonts() {
  createFonts();
  return true;
}

bool makePictures() {
  loadPictures();
  return true;
}

// FreqStep is derived once, from the values just read, before the port is
// opened: the settings layer fills the fields, the link's arithmetic turns
// three of them into the step.
bool loadSettingsAndFreqStep() {
  if (!loadSettings()) return false;
  appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  return true;
}

std::string cannotCreateSettingsText() { return TEXT_CANNOT_CREATE_SETTINGS; }

// A name too long to open shows what is held of it, and that it went on.
std::string noAccessToPortText() {
  return TEXT_NO_ACCESS_TO + serialPortName() + (serialPortNameTooLong() ? TEXT_ELLIPSIS : "");
}

// Both channels start switched off: the fields show the stored frequencies
// and one waveform toggle of each channel is down; nothing is sent.
bool showStoredChannels() {
  setFieldText(FreqEdit1, formatNumber(appState.Channel1.Freq));
  setFieldText(FreqEdit2, formatNumber(appState.Channel2.Freq));
  selectWaveform(1);
  selectWaveform(2);
  return true;
}

}  // namespace

constexpr StartupStep kStartupSteps[kStartupStepCount] = {
    {"initGuiToolkit", startGuiToolkit, nullptr},
    {"createFonts", makeFonts, nullptr},
    {"loadPictures", makePictures, nullptr},
    {"loadSettings", loadSettingsAndFreqStep, cannotCreateSettingsText},
    {"openSerialLink", openSerialLink, noAccessToPortText},
    // Without a window no close request can ever arrive: end at once.
    {"buildMainWindow", buildMainWindow, nullptr},
    {"field texts and waveforms", showStoredChannels, nullptr},
};

// A count larger than the rows would leave empty steps at the end.
constexpr bool everyStepHasAName() {
  for (const StartupStep& step : kStartupSteps)
    if (step.name == nullptr) return false;
  return true;
}
static_assert(everyStepHasAName(), "kStartupStepCount is more than the rows");
