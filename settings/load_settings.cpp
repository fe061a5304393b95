// Start-up: wavedesk.ini into AppState.
#include "settings/load_settings.h"

#include <string>

#include "settings/settings_fields.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace {

// False when a value could not be held in memory.
bool readAllSettings() {
  bool held = true;
  std::string text;
  for (const SettingDefault& setting : kSettingDefaults) {
    held = readSettingInto(setting.key, setting.defaultText, &text) && held;
    putSettingField(setting.id, text.data(), text.size());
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
