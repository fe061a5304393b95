#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <cwchar>

#include "settings/settings_keys.h"
#include "tools/common/win32/wide_text.h"
#include "tools/send/command_line_words.h"
#include "tools/send/sender_environment.h"

namespace {

// This program's file; empty when the system cannot say. The longest path
// Windows gives a program's file is 32767 characters (\\?\ form); a longer
// one comes back cut, which is no path of this program.
std::string programFile() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::string();
  return utf8Text(std::wstring_view(path.data(), length));
}

// The folder of `file`, with its separator; empty when it has none.
std::string folderOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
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

bool startedOnAConsoleOfItsOwn(std::string* programFolder) {
  // Room for a second process is enough: a shell that shares the console
  // makes two (Wine's cmd three, with its own helper).
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1 || !onConsole(stdin) || !onConsole(stdout)) return false;
  *programFolder = folderOf(programFile());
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

std::string panelSettingsPath() {
  const std::string folder = folderOf(programFile());
  return folder.empty() ? std::string() : folder + kSettingsFileName;
}
