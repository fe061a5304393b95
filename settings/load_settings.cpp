// Start-up: wavedesk.ini into AppState.
#include "app/app_state.h"
#include "app/numbers.h"
#include "link/tuning_word.h"
#include "settings/settings_store.h"

namespace {

const char kSettingsFileName[] = "wavedesk.ini";

// The nine keys with their default texts and the fields they fill, in the
// order in which they are written into a new file and read. Port alone is
// text (no number field).
struct Setting {
  const char* key;
  const char* defaultText;
  int32_t* numberField;
};
const Setting kSettings[] = {
    {"Port", "COM1", nullptr},
    {"BaudRate", "9600", &appState.BaudRate},
    {"GenFreq", "20000000", &appState.GenFreq},
    {"CurFreq1", "1000", &appState.Channel1.Freq},
    {"CurFreq2", "2000", &appState.Channel2.Freq},
    {"Cycle", "10", &appState.Cycle},
    {"Form1", "1", &appState.Channel1.Form},
    {"Form2", "1", &appState.Channel2.Form},
    {"AccumLen", "32", &appState.AccumLen},
};

// PortName is four characters with no terminator: a longer name is cut, a
// shorter one filled with NUL.
void setPortName(const SettingsArray<char>& name) {
  for (std::size_t i = 0; i < sizeof appState.PortName; ++i) {
    appState.PortName[i] = i < name.size() ? name[i] : '\0';
  }
}

// False when a value could not be held in memory.
bool readAllSettings() {
  bool held = true;
  SettingsArray<char> text;
  for (const Setting& setting : kSettings) {
    held = readSettingInto(setting.key, setting.defaultText, &text) && held;
    if (setting.numberField != nullptr) {
      *setting.numberField = low32(parseNumber(text.data(), text.size()));
    } else {
      setPortName(text);
    }
  }
  return held;
}

}  // namespace

bool loadSettings() {
  if (!openSettingsFile(kSettingsFileName)) {
    if (!createSettingsFile(kSettingsFileName)) return false;
    for (const Setting& setting : kSettings) writeSetting(setting.key, setting.defaultText);
  }

  // A value too large to hold makes the store drop the file as unreadable;
  // the second reading then gives every field its default, not a mixture.
  if (!readAllSettings()) readAllSettings();

  appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  return true;
}
