/*
 * Fills the shared appState through the read-only loaders, then derives FreqStep from GenFreq,
 * Cycle and AccumLen, but only after a load that succeeded. The derivation must come last, since
 * it uses the values just loaded. settingsFolder works from a finished reading and touches no
 * shared state.
 */
#include "tools/send/settings_reading.h"

#include "base/app_state.h"
#include "link/tuning_word.h"
#include "settings/read_only_settings.h"

SettingsReading readPanelSettings(const std::string& path, bool missingMeansDefaults) {
  SettingsReading reading{false, false, {}};
  switch (loadSettingsReadOnly(path.c_str(), &reading.reason)) {
    case ReadOnlySettings::FromFile: reading.read = true; break;
    // At the default place both flags become true; for a named file both stay false, which makes
    // the missing file an error.
    case ReadOnlySettings::FileMissing: reading.read = reading.defaultsForMissing = missingMeansDefaults; break;
    case ReadOnlySettings::FileUnreadable: break;
  }
  // As at the panel's start-up: the step follows from the values just read.
  if (reading.read) appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  return reading;
}

SenderSettings readSenderSettings(const std::string& named, const std::string& here, const std::string& panelHome) {
  const SenderSettings settings = loadToolSettings(named, here, panelHome);
  if (settings.read) appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  return settings;
}

bool settingsFolder(const SenderSettings& settings, const std::string& panelHome, std::string* folder) {
  const std::string& file = settings.source == SettingsSource::Defaults ? panelHome : settings.path;
  if (file.empty()) return false;
  // Either separator counts on every platform: "a/b\c.ini" gives "a/b\".
  const std::size_t separator = file.find_last_of("/\\");
  *folder = separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
  return true;
}
