/*
 * Moves a file onto another's name, replacing it; write-through holds the call until the move is
 * on disk.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/common/win32/wide_text.h"
#include "tools/response/file_replace.h"

bool replaceFile(const std::string& from, const std::string& to, std::string* reason) {
  if (MoveFileExW(wideText(from).c_str(), wideText(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  *reason = systemMessageText(GetLastError());
  return false;
}
