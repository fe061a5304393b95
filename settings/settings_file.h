#pragma once
// Platform seam: the settings file on disk, and the memory the store holds
// it in. The Windows build defines these over CreateFile with share modes and
// the C heap; tests link a fake that can also fail writes and allocations.
#include <cstddef>
#include <cstdint>
#include <string>

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = 0;

template <typename T>
class SettingsArray;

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
// Reads the whole file from its first byte into `content`; false when it
// cannot be read or its bytes cannot be held in memory.
bool fileReadAll(FileHandle file, SettingsArray<char>* content);
// Writes `length` bytes over the file from its first byte; what stands beyond
// them stays until fileCut. False if any of it could not be written.
bool fileWriteAll(FileHandle file, const char* data, std::size_t length);
// Sets the file's length: cuts off what stands beyond `length`.
bool fileCut(FileHandle file, uint64_t length);
// Asks the system to put what was written on the disk itself, so that a
// power cut soon after the file is closed finds the new content, not the old
// length or zeros.
bool fileFlush(FileHandle file);
void fileClose(FileHandle file);

// Memory for the store, as realloc gives it: a block of `bytes` that keeps
// what `block` held, or nullptr, with `block` untouched, when there is none.
void* settingsMemoryResize(void* block, std::size_t bytes);
void settingsMemoryFree(void* block);
