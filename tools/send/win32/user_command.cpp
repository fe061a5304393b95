#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/send/user_command.h"

namespace {

std::string lastErrorText() {
  const DWORD code = GetLastError();
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  return std::string(text, length) + " (error " + std::to_string(code) + ")";
}

}  // namespace

bool runUserCommand(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment,
                    int* exitCode, std::string* why) {
  // The child inherits the sender's environment, these values included; the
  // sender has no use of its own for them.
  for (const auto& variable : environment) SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  char shell[MAX_PATH];
  const DWORD found = GetEnvironmentVariableA("ComSpec", shell, sizeof shell);
  const std::string comspec = found > 0 && found < sizeof shell ? std::string(shell) : std::string("cmd.exe");
  // /s with the whole command in one pair of quotes: cmd takes the text
  // between them as it is.
  std::string line = "\"" + comspec + "\" /d /s /c \"" + command + "\"";
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof process);
  if (!CreateProcessA(comspec.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    *why = "cannot start it: " + lastErrorText();
    return false;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
  CloseHandle(process.hProcess);
  if (!known) {
    *why = "lost it: " + lastErrorText();
    return false;
  }
  *exitCode = static_cast<int>(code);
  return true;
}
