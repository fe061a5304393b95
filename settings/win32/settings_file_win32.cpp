// The settings file over CreateFile, with the share modes that keep other
// programs from writing it while the panel holds it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "settings/settings_file.h"

namespace {

HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// CreateFile reports failure as INVALID_HANDLE_VALUE, not null; here it becomes kNoFile, so
// callers have one value to test.
FileHandle fromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// The handle keeps one position that reading, writing and cutting all move, so a whole read or
// write has to go back to byte 0 first.
bool rewind(HANDLE handle) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

FileHandle fileOpenExisting(const char* name, FileOpenMode mode) {
  DWORD access = GENERIC_READ;
  DWORD share = FILE_SHARE_READ;
  switch (mode) {
    case FileOpenMode::ReadWriteShareRead: access = GENERIC_READ | GENERIC_WRITE; break;
    case FileOpenMode::ReadOnlyShareRead: break;
    case FileOpenMode::ReadOnlyShareReadWrite: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  }
  return fromHandle(CreateFileA(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle fileCreate(const char* name) {
  return fromHandle(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool fileReadAll(FileHandle file, std::string* content) {
  HANDLE handle = toHandle(file);
  LARGE_INTEGER size{};
  if (!rewind(handle) || !GetFileSizeEx(handle, &size)) return false;
  // Checked before the resize, which would throw std::length_error for such a size.
  if (static_cast<ULONGLONG>(size.QuadPart) > content->max_size()) return false;
  content->resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < content->size()) {
    // ReadFile counts in a DWORD, so a large file comes in pieces of at most 16 MiB: 40 MiB takes
    // 16, 16 and 8.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content->size() - done, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(handle, &(*content)[done], chunk, &got, nullptr)) return false;
    if (got == 0) break;  // the file shrank under us
    done += got;
  }
  content->resize(done);
  return true;
}

// Overwrites from the start but never shortens the file: 80 bytes written over 100 leave the last
// 20 old ones until fileCut(file, 80).
bool fileWriteAll(FileHandle file, const char* data, std::size_t length) {
  HANDLE handle = toHandle(file);
  if (!rewind(handle)) return false;
  std::size_t done = 0;
  while (done < length) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 24));
    DWORD put = 0;
    // A write that succeeds with 0 bytes counts as failure, or the loop might never end.
    if (!WriteFile(handle, data + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// SetEndOfFile acts at the current position, hence the move first; a length past the end makes the
// file longer.
bool fileCut(FileHandle file, uint64_t length) {
  HANDLE handle = toHandle(file);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

bool fileFlush(FileHandle file) { return FlushFileBuffers(toHandle(file)) != 0; }

void fileClose(FileHandle file) { CloseHandle(toHandle(file)); }
