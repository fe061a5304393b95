#pragma once
// The panel's settings, read for the sender with the settings library's
// read-only loading.
#include <string>

struct SettingsReading {
  bool read;                // false: the settings cannot be had; `reason` says why
  bool defaultsForMissing;  // no file at the default place: the panel's defaults, as on its first start
  std::string reason;       // the system's words for what kept the file from being read
};

// Loads AppState's settings as the panel's start-up does (same keys, same
// defaults, same lenient numbers, Port read as the panel reads it, FreqStep
// derived); the file is only read, and closed before this returns, so it is
// never held while frames go out. A missing file means the panel's defaults
// where `missingMeansDefaults` (the default place) and an error otherwise (a
// file named by --ini); anything else that cannot be read is an error.
SettingsReading readPanelSettings(const std::string& path, bool missingMeansDefaults);

// Where the sender's settings came from.
enum class SettingsSource {
  Named,       // the file --ini names
  ThisFolder,  // wavedesk.ini in the current folder
  PanelHome,   // none there: the panel's own file (panelSettingsPath)
  Defaults,    // no file in either place: the panel's defaults
};

struct SenderSettings {
  bool read;              // false: the settings cannot be had; `reason` says why
  SettingsSource source;
  std::string path;       // the file read, or the one that could not be; empty for Defaults
  std::string reason;
};

// The sender's settings, with readPanelSettings: the file `named` when it is
// not empty (missing is an error); else the file `here`, and where nothing is
// there the file `panelHome` (none when empty), so that a sender started
// anywhere reads the settings the panel uses; else the panel's defaults.
// Something at either place that cannot be read is an error, never passed
// over for the next place.
SenderSettings readSenderSettings(const std::string& named, const std::string& here, const std::string& panelHome);

// The folder of the settings, for the files the tools keep beside them
// (serve's saved set-ups): that of the file read, or, with the panel's
// defaults, that of the panel's own file (`panelHome`), up to and with its
// last separator ("" for a name without one: the current folder). False
// when there is neither (no file read and no panel's place).
bool settingsFolder(const SenderSettings& settings, const std::string& panelHome, std::string* folder);
