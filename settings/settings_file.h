#pragma once
// Platform seam: the settings file on disk. The Windows build defines these
// over CreateFile with share modes; tests link a fake that can also fail
// reads, writes and cuts.
#include <cstddef>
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
// Reads the whole file from its first byte into `content`; false when it
// cannot be read. The memory for it comes from `content`, whose growth may
// throw std::bad_alloc.
bool fileReadAll(FileHandle file, std::string* content);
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
