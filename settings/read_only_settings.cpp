#include "settings/read_only_settings.h"

#include <cstring>
#include <utility>

#include "settings/read_only_file.h"
#include "settings/settings_fields.h"
#include "settings/settings_keys.h"
#include "settings/settings_text.h"

namespace {

// Every key from `text`, or from nothing (all defaults) when it is null. False
// when a value found could not be held in memory, as the store's reading is.
bool readAllSettingsFrom(const SettingsText* text) {
  bool held = true;
  SettingsArray<char> value;
  for (const SettingDefault& setting : kSettingDefaults) {
    bool valueHeld = true;
    if (text == nullptr || !lookupSetting(*text, setting.key, &value, &valueHeld)) {
      value.resize(0);
      valueHeld = value.append(setting.defaultText, std::strlen(setting.defaultText));
    }
    held = valueHeld && held;
    putSettingField(setting.id, value.data(), value.size());
  }
  return held;
}

}  // namespace

ReadOnlySettings loadSettingsReadOnly(const char* path, std::string* reason) {
  reason->clear();
  SettingsArray<char> content;
  const ReadOnlyFileOutcome outcome = readFileReadOnly(path, &content, reason);
  SettingsText text;
  // Bytes or items too large to hold give the defaults, as in the panel's
  // store; so does a value too large to hold, for every key, not a mixture.
  const bool parsed = outcome == ReadOnlyFileOutcome::Read && parseSettingsText(std::move(content), &text);
  if (!readAllSettingsFrom(parsed ? &text : nullptr)) readAllSettingsFrom(nullptr);
  switch (outcome) {
    case ReadOnlyFileOutcome::Read:
    case ReadOnlyFileOutcome::NotHeld: return ReadOnlySettings::FromFile;
    case ReadOnlyFileOutcome::Missing: return ReadOnlySettings::FileMissing;
    case ReadOnlyFileOutcome::Failed: break;
  }
  return ReadOnlySettings::FileUnreadable;
}
