#include "settings/read_only_settings.h"

#include <string>
#include <utility>

#include "settings/read_only_file.h"
#include "settings/settings_fields.h"
#include "settings/settings_keys.h"
#include "settings/settings_memory.h"
#include "settings/settings_text.h"

namespace {

// Every key from `text`, or from nothing (all defaults) when it is null;
// whether the text has a Port line.
bool readAllSettingsFrom(const SettingsText* text) {
  std::string value;
  bool portNamed = false;
  for (const SettingDefault& setting : kSettingDefaults) {
    const bool found = text != nullptr && lookupSetting(*text, setting.key, &value);
    if (!found) value = setting.defaultText;
    if (found && setting.id == SettingKey::Port) portNamed = true;
    putSettingField(setting.id, value.data(), value.size());
  }
  return portNamed;
}

// One place of loadToolSettings: a missing file leaves the panel's defaults
// and is an error only where it was named.
ToolSettings loadPlace(const std::string& path, SettingsSource source) {
  ToolSettings settings{false, source, path, std::string(), false};
  switch (loadSettingsReadOnly(path.c_str(), &settings.reason, &settings.portNamed)) {
    case ReadOnlySettings::FromFile: settings.read = true; break;
    case ReadOnlySettings::FileMissing:
      if (source == SettingsSource::Named) break;
      return {true, SettingsSource::Defaults, std::string(), std::string(), false};
    case ReadOnlySettings::FileUnreadable: break;
  }
  return settings;
}

}  // namespace

ReadOnlySettings loadSettingsReadOnly(const char* path, std::string* reason, bool* portNamed) {
  reason->clear();
  ReadOnlyFileOutcome outcome = ReadOnlyFileOutcome::Failed;
  bool port = false;
  // Bytes, lines or a value too large to hold give the defaults, as in the
  // panel's store: for every key, not a mixture.
  const bool held = withMemory([path, reason, &outcome, &port] {
    std::string content;
    outcome = readFileReadOnly(path, &content, reason);
    if (outcome != ReadOnlyFileOutcome::Read) {
      readAllSettingsFrom(nullptr);
      return;
    }
    const SettingsText text = parseSettingsText(std::move(content));
    port = readAllSettingsFrom(&text);
  });
  if (portNamed != nullptr) *portNamed = held && port;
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

ToolSettings loadToolSettings(const std::string& named, const std::string& here, const std::string& panelHome) {
  if (!named.empty()) return loadPlace(named, SettingsSource::Named);
  // A missing file leaves the panel's defaults in AppState: the next place,
  // or none, starts from them.
  const ToolSettings inThisFolder = loadPlace(here, SettingsSource::ThisFolder);
  if (inThisFolder.source != SettingsSource::Defaults || panelHome.empty()) return inThisFolder;
  return loadPlace(panelHome, SettingsSource::PanelHome);
}
