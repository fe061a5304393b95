#pragma once
// The in-memory copy of wavedesk.ini: read whole when opened, changed only in
// memory, written back whole once, at the end of the run.
#include <string>

// Opens an existing file and reads it into the store; false if no file could
// be opened in any of the three ways.
bool openSettingsFile(const char* name);
// Creates (or empties) the file for reading and writing; the store is then
// empty, unmodified and 8-bit. False if the file cannot be created.
bool createSettingsFile(const char* name);
// The key's value from the top section, trimmed, or `defaultText` when the key
// is absent or no file is open.
std::string readSetting(const char* key, const char* defaultText);
// The same into `value`. False when the memory for the value was not there:
// the store then treats the file as unreadable (defaults from now on, never
// written back) and `value` holds the default.
bool readSettingInto(const char* key, const char* defaultText, std::string* value);
// Sets the key's value in the store (nothing reaches the disk). A value that
// cannot be held in memory leaves the file as it was at the end of the run.
void writeSetting(const char* key, const std::string& value);
// Writes the file back if it was modified and is writable, then closes it and
// empties the store. A rewrite that fails part-way puts the file's old bytes
// and length back.
void flushSettings();
