#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "settings/panel_home.h"
#include "settings/settings_keys.h"
#include "tools/common/win32/wide_text.h"
#include "tools/send/command_line_words.h"
#include "tools/send/sender_environment.h"

namespace {

// This program's folder, with its separator; empty when the system cannot
// say. On Windows the panel's place is that folder (panel_home.h).
std::string programFolder() {
  const std::string home = panelSettingsPath();
  return home.empty() ? home : home.substr(0, home.size() - std::strlen(kSettingsFileName));
}

bool onConsole(FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> programArguments(int, char**) {
  const wchar_t* line = GetCommandLineW();
  const std::wstring_view text(line, std::wcslen(line));
  return commandLineWords(std::u16string(text.begin(), text.end()));
}

bool startedOnAConsoleOfItsOwn(std::string* folder) {
  // Room for a second process is enough: a shell that shares the console
  // makes two (Wine's cmd three, with its own helper).
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1 || !onConsole(stdin) || !onConsole(stdout)) return false;
  *folder = programFolder();
  return true;
}

std::string environmentText(const char* name) {
  const std::wstring wideName = wideText(name);
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // not set, or set empty
    if (length < value.size()) return utf8Text(std::wstring_view(value.data(), length));
    value.resize(length);  // the size it needs, with its terminating zero
  }
}
