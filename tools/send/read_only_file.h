#pragma once
// The platform half of the sender's settings seam: reading a file, nothing else.
#include <string>

#include "settings/settings_array.h"
#include "settings/settings_file.h"

// Opens an existing file for reading only, letting other programs read and
// write it meanwhile (the panel may hold it open for writing). kNoFile on
// failure, and for anything that is not a plain file.
FileHandle openForReadingOnly(const std::string& path);
// True when nothing at all is at `path` (not: a folder, or no access).
bool nothingAt(const std::string& path);
// False when it cannot be read, or its bytes cannot be held in memory.
bool readWholeFile(FileHandle file, SettingsArray<char>* content);
void closeReadFile(FileHandle file);
