// wavedesk-panel-watch: starts the panel and reports its error box, for
// scripts/run-panel, whose panel may be on a display nobody looks at. The
// box's text goes to REPORT (UTF-8, LF after it) as soon as the box shows;
// with --press-ok the box is then closed as its OK button closes it, so the
// panel goes on as after a click. Exits with the panel's exit code, or 1 when
// the panel cannot be started.
//
//   wavedesk-panel-watch [--press-ok] REPORT PANEL.exe
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/texts.h"
#include "ui/win32/text_1251.h"

namespace {

constexpr DWORD kLookEveryMs = 100;
constexpr int kBoxTextId = 0xFFFF;  // the message box's text, a Static
constexpr UINT kTextTimeoutMs = 1000;

struct Search {
  DWORD panelProcess;
  std::wstring title;
  HWND box;
};

std::wstring windowText(HWND window) {
  wchar_t text[2048];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, kTextTimeoutMs, &length))
    return std::wstring();
  return std::wstring(text, length);
}

BOOL CALLBACK lookAtWindow(HWND window, LPARAM context) {
  Search* search = reinterpret_cast<Search*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[16];
  if (process != search->panelProcess || !IsWindowVisible(window) ||
      GetClassNameW(window, className, 16) == 0 || std::wstring(className) != L"#32770")
    return TRUE;
  if (windowText(window) != search->title) return TRUE;
  search->box = window;
  return FALSE;
}

bool writeReport(const wchar_t* path, const std::wstring& text) {
  std::string utf8(static_cast<size_t>(text.size()) * 4 + 1, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0],
                                         static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(length > 0 ? static_cast<size_t>(length) : 0);
  utf8 += '\n';
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) &&
                  written == utf8.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

// A window program, so that a desktop starting it opens no console for it.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 2;
  int first = 1;
  const bool pressOk = argc > 1 && std::wstring(argv[1]) == L"--press-ok";
  if (pressOk) ++first;
  if (argc - first != 2) return 2;
  const wchar_t* report = argv[first];
  std::wstring commandLine = std::wstring(L"\"") + argv[first + 1] + L"\"";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION panel{};
  if (!CreateProcessW(argv[first + 1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &panel))
    return 1;
  CloseHandle(panel.hThread);

  Search search{panel.dwProcessId, wideFrom1251(TEXT_ERROR_TITLE), nullptr};
  HWND reported = nullptr;
  while (WaitForSingleObject(panel.hProcess, kLookEveryMs) == WAIT_TIMEOUT) {
    search.box = nullptr;
    EnumWindows(lookAtWindow, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr || search.box == reported) continue;
    const std::wstring text = windowText(GetDlgItem(search.box, kBoxTextId));
    if (text.empty()) continue;  // not filled in yet
    reported = search.box;
    writeReport(report, text);
    if (pressOk)
      PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(search.box, IDOK)));
  }
  DWORD code = 1;
  GetExitCodeProcess(panel.hProcess, &code);
  CloseHandle(panel.hProcess);
  return static_cast<int>(code);
}
