// Start-up: wavedesk.ini into AppState.
#include "settings/load_settings.h"

#include "base/app_state.h"
#include "base/numbers.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace {

const char kSettingsFileName[] = "wavedesk.ini";

// The field each key fills. Port alone is text (no number field).
int32_t* numberField(SettingKey id) {
  switch (id) {
    case SettingKey::Port: return nullptr;
    case SettingKey::BaudRate: return &appState.BaudRate;
    case SettingKey::GenFreq: return &appState.GenFreq;
    case SettingKey::CurFreq1: return &appState.Channel1.Freq;
    case SettingKey::CurFreq2: return &appState.Channel2.Freq;
    case SettingKey::Cycle: return &appState.Cycle;
    case SettingKey::Form1: return &appState.Channel1.Form;
    case SettingKey::Form2: return &appState.Channel2.Form;
    case SettingKey::AccumLen: return &appState.AccumLen;
  }
  return nullptr;
}

// PortName is the value as read (without blanks at either end), up to a NUL,
// where a name for the system's functions ends. A longer value than PortName
// holds keeps its first characters and is marked, so that it is never cut
// into another name.
void setPortName(const SettingsArray<char>& value) {
  std::size_t length = 0;
  while (length < value.size() && value[length] != '\0') ++length;
  PortNameText& name = appState.PortName;
  name.tooLong = length > kPortNameMaxLength;
  if (name.tooLong) length = kPortNameMaxLength;
  for (std::size_t i = 0; i < sizeof name.text; ++i) name.text[i] = i < length ? value[i] : '\0';
}

// False when a value could not be held in memory.
bool readAllSettings() {
  bool held = true;
  SettingsArray<char> text;
  for (const SettingDefault& setting : kSettingDefaults) {
    held = readSettingInto(setting.key, setting.defaultText, &text) && held;
    if (int32_t* field = numberField(setting.id)) {
      *field = low32(parseNumber(text.data(), text.size()));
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
    for (const SettingDefault& setting : kSettingDefaults) writeSetting(setting.key, setting.defaultText);
  }

  // A value too large to hold makes the store drop the file as unreadable;
  // the second reading then gives every field its default, not a mixture.
  if (!readAllSettings()) readAllSettings();
  return true;
}
