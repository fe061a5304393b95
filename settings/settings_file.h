#pragma once
// Platform seam: the settings file on disk. The Windows build defines these
// over CreateFile with share modes; tests link a fake.
#include <cstdint>
#include <string>

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = 0;

// The three ways of opening an existing file, tried in this order.
enum class FileOpenMode {
  ReadWriteShareRead,      // read and write; others may read
  ReadOnlyShareRead,       // read only; others may read
  ReadOnlyShareReadWrite,  // read only; others may read and write
};

// Opens an existing file; kNoFile on failure.
FileHandle fileOpenExisting(const char* name, FileOpenMode mode);
// Creates the file, or empties an existing one, for reading and writing with
// others allowed to read; kNoFile on failure.
FileHandle fileCreate(const char* name);
// Reads the whole file from its first byte.
bool fileReadAll(FileHandle file, std::string* content);
// Writes `content` from the first byte and cuts the file to its length.
bool fileWriteAll(FileHandle file, const std::string& content);
void fileClose(FileHandle file);
