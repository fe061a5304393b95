#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>

#include "tools/common/win32/wide_text.h"
#include "tools/send/environment_block.h"
#include "tools/send/sender_environment.h"
#include "tools/send/user_command.h"

namespace {

// The sender's own environment, as the system keeps it.
std::u16string inheritedEnvironment() {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return std::u16string();
  const wchar_t* end = block;
  while (*end != L'\0') end += std::wcslen(end) + 1;  // up to the zero that closes the block
  std::u16string copy(reinterpret_cast<const char16_t*>(block), reinterpret_cast<const char16_t*>(end));
  FreeEnvironmentStringsW(block);
  return copy;
}

}  // namespace

bool runUserCommand(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment,
                    int* exitCode, std::string* why) {
  // The command gets the sender's environment with these values set over
  // it, every text in UTF-16 as it stands, the command's own too.
  std::u16string block = environmentBlockWith(inheritedEnvironment(), environment);
  const std::string found = environmentText("ComSpec");
  const std::wstring comspec = wideText(found.empty() ? "cmd.exe" : found);
  // /s with the whole command in one pair of quotes: cmd takes the text
  // between them as it is.
  std::wstring line = L"\"" + comspec + L"\" /d /s /c \"" + wideText(command) + L"\"";
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof process);
  if (!CreateProcessW(comspec.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, &block[0],
                      nullptr, &startup, &process)) {
    *why = "cannot start it: " + systemMessageText(GetLastError());
    return false;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &code) != 0;
  CloseHandle(process.hProcess);
  if (!known) {
    *why = "lost it: " + systemMessageText(GetLastError());
    return false;
  }
  *exitCode = static_cast<int>(code);
  return true;
}
