#include "settings/read_only_settings.h"

#include <string>
#include <utility>

#include "settings/read_only_file.h"
#include "settings/settings_fields.h"
#include "settings/settings_keys.h"
#include "settings/settings_memory.h"
#include "settings/settings_text.h"

namespace {

// Every key from `text`, or from nothing (all defaults) when it is null.
void readAllSettingsFrom(const SettingsText* text) {
  std::string value;
  for (const SettingDefault& setting : kSettingDefaults) {
    if (text == nullptr || !lookupSetting(*text, setting.key, &value)) value = setting.defaultText;
    putSettingField(setting.id, value.data(), value.size());
  }
}

}  // namespace

ReadOnlySettings loadSettingsReadOnly(const char* path, std::string* reason) {
  reason->clear();
  ReadOnlyFileOutcome outcome = ReadOnlyFileOutcome::Failed;
  // Bytes, lines or a value too large to hold give the defaults, as in the
  // panel's store: for every key, not a mixture.
  const bool held = withMemory([path, reason, &outcome] {
    std::string content;
    outcome = readFileReadOnly(path, &content, reason);
    if (outcome != ReadOnlyFileOutcome::Read) {
      readAllSettingsFrom(nullptr);
      return;
    }
    const SettingsText text = parseSettingsText(std::move(content));
    readAllSettingsFrom(&text);
  });
  if (!held) {
    readAllSettingsFrom(nullptr);  // the defaults are short: they need no memory of their own
    return ReadOnlySettings::FromFile;
  }
  switch (outcome) {
    case ReadOnlyFileOutcome::Read: return ReadOnlySettings::FromFile;
    case ReadOnlyFileOutcome::Missing: return ReadOnlySettings::FileMissing;
    case ReadOnlyFileOutcome::Failed: break;
  }
  return ReadOnlySettings::FileUnreadable;
}
