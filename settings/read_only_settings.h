#pragma once
// The panel's settings for the tools (the sender, the virtual generator): read
// from a file that is only ever read, never created or written.
#include <string>

enum class ReadOnlySettings {
  FromFile,        // the file was read; keys it lacks took their defaults
  FileMissing,     // nothing is at the path: every key took its default
  FileUnreadable,  // something is there that cannot be read: every key took its default
};

// Fills the settings fields of AppState from the file at `path` as the
// panel's start-up reads wavedesk.ini: the same keys and defaults, the same
// lookup in the top section, the same lenient numbers, the same PortName
// (FreqStep is the caller's to derive). The file is opened for
// reading only, others may read and write it meanwhile, and it is closed
// before this returns. For FileMissing and FileUnreadable `reason` gets the
// system's own words. A file whose content cannot be held in memory gives
// every key its default and counts as read, as the panel runs on its defaults
// then. `portNamed`, where given, is set to whether the file has a Port line.
ReadOnlySettings loadSettingsReadOnly(const char* path, std::string* reason, bool* portNamed = nullptr);

// Where a tool's settings came from, in the order the places are looked in.
enum class SettingsSource {
  Named,       // the file the tool's --ini names
  ThisFolder,  // wavedesk.ini in the current folder
  PanelHome,   // none there: the panel's own file (panel_home.h)
  Defaults,    // no file in either place: the panel's defaults
};

struct ToolSettings {
  bool read;              // false: the settings cannot be had; `reason` says why
  SettingsSource source;
  std::string path;       // the file read, or the one that could not be; empty for Defaults
  std::string reason;
  bool portNamed;         // the file read has a Port line (the defaults name no port of this machine)
};

// The settings every tool reads, the sender and the virtual generator alike,
// with loadSettingsReadOnly: the file `named` when it is not empty (missing
// is an error); else the file `here`, and where nothing is there the file
// `panelHome` (none when empty), so that a tool started anywhere reads the
// settings the panel uses; else the panel's defaults. Something at either
// place that cannot be read is an error, never passed over for the next
// place.
ToolSettings loadToolSettings(const std::string& named, const std::string& here, const std::string& panelHome);
