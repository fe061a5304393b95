#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "settings/panel_home.h"
#include "settings/settings_encoding.h"
#include "settings/settings_keys.h"

std::string panelSettingsPath() {
  // The program's wide name, in UTF-8: the 8-bit one holds "?" for a letter
  // outside the code page (a Cyrillic folder on an English Windows), no path
  // at all. The longest path Windows gives a program's file (\\?\ form); a
  // longer one comes back cut, which is no path of this program.
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::string();
  const std::string program = utf16UnitsToUtf8(std::u16string(path.data(), path.data() + length));
  const std::size_t slash = program.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  return program.substr(0, slash + 1) + kSettingsFileName;
}
