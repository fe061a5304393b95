#pragma once
// The panel's settings, read for the sender with the settings library's
// read-only loading.
#include <string>

#include "settings/read_only_settings.h"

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

// The sender's settings: loadToolSettings, the places every tool reads, with
// FreqStep derived from what was read.
using SenderSettings = ToolSettings;
SenderSettings readSenderSettings(const std::string& named, const std::string& here, const std::string& panelHome);

// The folder of the settings, for the files the tools keep beside them
// (serve's saved set-ups): that of the file read, or, with the panel's
// defaults, that of the panel's own file (`panelHome`), up to and with its
// last separator ("" for a name without one: the current folder). False
// when there is neither (no file read and no panel's place).
bool settingsFolder(const SenderSettings& settings, const std::string& panelHome, std::string* folder);
