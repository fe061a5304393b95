/*
 * Flushes and renames files through the wide Win32 calls, with the system's message as the reason
 * on failure.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/common/file_replace.h"
#include "tools/common/win32/wide_text.h"

bool flushFileToDisk(const std::string& path, std::string* reason) {
  // FlushFileBuffers needs a handle with write access; OPEN_EXISTING makes a missing file an error
  // instead of creating it.
  const HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = systemMessageText(GetLastError());
    return false;
  }
  const bool flushed = FlushFileBuffers(file) != 0;
  if (!flushed) *reason = systemMessageText(GetLastError());
  CloseHandle(file);
  return flushed;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* reason) {
  // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target already exists.
  if (MoveFileExW(wideText(from).c_str(), wideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  *reason = systemMessageText(GetLastError());
  return false;
}
