#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/common/file_replace.h"

namespace {

// The system's words for `error`, with its number.
std::string systemReason(DWORD error) {
  char text[512] = {0};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message + " (error " + std::to_string(error) + ")";
}

}  // namespace

bool flushFileToDisk(const std::string& path, std::string* reason) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = systemReason(GetLastError());
    return false;
  }
  const bool flushed = FlushFileBuffers(file) != 0;
  if (!flushed) *reason = systemReason(GetLastError());
  CloseHandle(file);
  return flushed;
}

bool replaceFile(const std::string& from, const std::string& to, std::string* reason) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  *reason = systemReason(GetLastError());
  return false;
}
