#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "tools/send/read_only_file.h"

namespace {
HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
}  // namespace

FileHandle openForReadingOnly(const std::string& path) {
  // Read access only; sharing read and write lets a running panel keep (and
  // later write) its file. A folder cannot be opened without backup semantics.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return kNoFile;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(handle);
}

bool nothingAt(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool readWholeFile(FileHandle file, SettingsArray<char>* content) {
  HANDLE handle = toHandle(file);
  content->resize(0);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    if (!content->append(buffer, got)) return false;  // no memory for it
  }
}

void closeReadFile(FileHandle file) { CloseHandle(toHandle(file)); }
