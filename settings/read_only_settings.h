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
// then.
ReadOnlySettings loadSettingsReadOnly(const char* path, std::string* reason);
