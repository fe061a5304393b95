#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "settings/settings_keys.h"
#include "tools/send/sender_environment.h"

std::string environmentText(const char* name) {
  std::vector<char> value(256);
  for (;;) {
    const DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // not set, or set empty
    if (length < value.size()) return std::string(value.data(), length);
    value.resize(length);  // the size it needs, with its terminating zero
  }
}

std::string panelSettingsPath() {
  // The longest path Windows gives a program's file (\\?\ form); a longer
  // one comes back cut, which is no path of this program.
  std::vector<char> path(32768);
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::string();
  const std::string program(path.data(), length);
  const std::size_t slash = program.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  return program.substr(0, slash + 1) + kSettingsFileName;
}
