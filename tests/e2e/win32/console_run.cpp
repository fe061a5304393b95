// wavedesk-console: runs a console program on a console as a user sees it,
// and reports what that console shows.
//
//   console_run shared REPORT SECONDS COMMAND_LINE
//   console_run own REPORT SECONDS DELAY_MS WAIT_TEXT COMMAND_LINE
//
// The console is 300 columns wide, so that no line wraps.
// shared: makes a console of its own and starts COMMAND_LINE on it, as cmd
// starts a program (the program shares the console with its starter); when
// the program has ended, reads the console's screen.
// own: starts COMMAND_LINE on a new console of the program's own, as a
// double-click in Explorer does. A program that ends within DELAY_MS is only
// reported. Else this attaches to its console (only then: attached, it
// would be a second process there, and the program looks at that when it
// starts), waits until WAIT_TEXT shows, notes whether the program still
// runs half a second later, then presses Enter there and waits for its end.
//
// REPORT gets, in UTF-8: "exit N" (or "exit none" when it did not end within
// SECONDS), for own "attached yes|no" and, where WAIT_TEXT showed,
// "running-before-enter yes|no", then "screen" and the screen's lines up to
// the cursor, blanks at their ends taken off. Exit code 0 when the report
// was written, 1 when the program could not be started or the console not
// read.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "report_text.h"

namespace {

// Wide enough that no line the tests read wraps.
constexpr COORD kScreen{300, 1000};

// The screen of the console this process is attached to, line by line, up
// to the cursor's line.
bool readScreen(std::wstring* screen) {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) {
    CloseHandle(out);
    return false;
  }
  screen->clear();
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(info.dwSize.X, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out, &line[0], info.dwSize.X, COORD{0, row}, &read);
    line.resize(read);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\0')) line.pop_back();
    *screen += line + L"\n";
  }
  CloseHandle(out);
  return true;
}

void pressEnter() {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    keys[i].Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, 0));
    keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
  }
  DWORD written = 0;
  WriteConsoleInputW(in, keys, 2, &written);
  CloseHandle(in);
}

bool writeReport(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), file);
  return std::fclose(file) == 0;
}

std::string exitText(HANDLE process, DWORD waitMillis) {
  if (WaitForSingleObject(process, waitMillis) != WAIT_OBJECT_0) return "exit none\n";
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return "exit " + std::to_string(code) + "\n";
}

int shared(const std::wstring& report, DWORD millis, std::wstring line) {
  FreeConsole();
  if (!AllocConsole()) return 1;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  SetConsoleScreenBufferSize(out, kScreen);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return 1;
  CloseHandle(process.hThread);
  std::string text = exitText(process.hProcess, millis);
  if (text == "exit none\n") TerminateProcess(process.hProcess, 1);
  std::wstring screen;
  if (!readScreen(&screen)) return 1;
  text += "screen\n" + utf8(screen);
  return writeReport(report, text) ? 0 : 1;
}

int own(const std::wstring& report, DWORD millis, DWORD delay, const std::wstring& waitText, std::wstring line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USECOUNTCHARS;
  startup.dwXCountChars = kScreen.X;
  startup.dwYCountChars = kScreen.Y;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                      &process))
    return 1;
  CloseHandle(process.hThread);
  FreeConsole();
  const DWORD start = GetTickCount();
  if (WaitForSingleObject(process.hProcess, delay) == WAIT_OBJECT_0)
    return writeReport(report, exitText(process.hProcess, 0) + "attached no\nscreen\n") ? 0 : 1;
  std::wstring screen;
  bool attached = false, seen = false;
  while (GetTickCount() - start < millis) {
    if (!attached) attached = AttachConsole(process.dwProcessId) != 0;
    if (attached && readScreen(&screen) && screen.find(waitText) != std::wstring::npos) {
      seen = true;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {  // ended without it
      if (attached) readScreen(&screen);
      break;
    }
  }
  std::string text = attached ? "attached yes\n" : "attached no\n";
  if (seen) {
    Sleep(500);
    text += exitText(process.hProcess, 0) == "exit none\n" ? "running-before-enter yes\n" : "running-before-enter no\n";
    readScreen(&screen);
    pressEnter();
  }
  const DWORD spent = GetTickCount() - start;
  const std::string exit = exitText(process.hProcess, seen && spent < millis ? millis - spent : 0);
  if (exit == "exit none\n") TerminateProcess(process.hProcess, 1);
  text = exit + text + "screen\n" + utf8(screen);
  return writeReport(report, text) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wcscmp(argv[1], L"shared") == 0)
    return shared(argv[2], static_cast<DWORD>(_wtoi(argv[3])) * 1000, argv[4]);
  if (argc == 7 && std::wcscmp(argv[1], L"own") == 0)
    return own(argv[2], static_cast<DWORD>(_wtoi(argv[3])) * 1000, static_cast<DWORD>(_wtoi(argv[4])), argv[5],
               argv[6]);
  std::fputs("usage: console_run shared REPORT SECONDS COMMAND_LINE\n"
             "       console_run own REPORT SECONDS DELAY_MS WAIT_TEXT COMMAND_LINE\n", stderr);
  return 2;
}
