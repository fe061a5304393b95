// Times the start of a Win32 program from outside, the same way for every
// program, on one clock (QueryPerformanceCounter):
//   shown: from CreateProcess to the first top-level window of the new
//          process being visible. An out-of-context WinEvent hook reports
//          each window the process creates (EVENT_OBJECT_CREATE; Wine 8 sends
//          no EVENT_OBJECT_SHOW), and those windows are polled for
//          visibility: without pause for the first 50 ms after a creation,
//          then every millisecond.
//   ready: from CreateProcess to the first moment after that when the program
//          waits for input (WaitForInputIdle): its start-up work is done and
//          the window is painted.
// Then the window gets WM_CLOSE and the program must end.
//   startup_watch.exe PROGRAM [SECONDS]      prints one JSON object
// The program starts in the watcher's current directory.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr int kMaxCandidates = 16;
constexpr DWORD kBusyPollMs = 50;

LARGE_INTEGER frequency;
DWORD childPid = 0;
HWND candidates[kMaxCandidates];  // top-level windows of the child, in creation order
int candidateCount = 0;
DWORD lastCreationTick = 0;

double millisSince(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void CALLBACK onCreate(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr || candidateCount == kMaxCandidates) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != childPid || GetAncestor(window, GA_PARENT) != GetDesktopWindow()) return;
  candidates[candidateCount++] = window;
  lastCreationTick = GetTickCount();
}

HWND visibleCandidate() {
  for (int i = 0; i < candidateCount; ++i)
    if (IsWindowVisible(candidates[i])) return candidates[i];
  return nullptr;
}

// Pumps this thread's messages (which delivers the hook's calls) and polls
// the child's windows until one is visible, the child ends or time is up.
HWND waitShown(HANDLE process, DWORD deadline, LARGE_INTEGER* shownAt) {
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (HWND window = visibleCandidate()) {
      QueryPerformanceCounter(shownAt);
      return window;
    }
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(now - deadline) >= 0) return nullptr;
    DWORD wait = candidateCount == 0 ? deadline - now : (now - lastCreationTick < kBusyPollMs ? 0 : 1);
    const DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, wait, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return nullptr;  // the child ended
  }
}

int fail(const char* what, HANDLE process) {
  DWORD code = STILL_ACTIVE;
  if (process != nullptr) GetExitCodeProcess(process, &code);
  std::printf("{\"ok\": false, \"error\": \"%s\", \"exit_code\": %lu}\n", what, static_cast<unsigned long>(code));
  if (process != nullptr && code == STILL_ACTIVE) TerminateProcess(process, 99);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_watch.exe PROGRAM [SECONDS]\n");
    return 2;
  }
  const double seconds = argc >= 3 ? _wtof(argv[2]) : 20.0;
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
  QueryPerformanceFrequency(&frequency);

  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, onCreate, 0, 0,
                                       WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) return fail("SetWinEventHook failed", nullptr);

  wchar_t commandLine[MAX_PATH + 3];
  std::swprintf(commandLine, MAX_PATH + 3, L"\"%ls\"", argv[1]);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  LARGE_INTEGER startedAt;
  QueryPerformanceCounter(&startedAt);
  if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
    return fail("CreateProcess failed", nullptr);
  childPid = child.dwProcessId;

  LARGE_INTEGER shownAt;
  HWND shownWindow = waitShown(child.hProcess, deadline, &shownAt);
  if (shownWindow == nullptr) return fail("no window shown", child.hProcess);
  const DWORD left = deadline - GetTickCount();
  const DWORD idle = WaitForInputIdle(child.hProcess, static_cast<LONG>(left) > 0 ? left : 0);
  LARGE_INTEGER readyAt;
  QueryPerformanceCounter(&readyAt);
  if (idle != 0) return fail("no input idle", child.hProcess);
  UnhookWinEvent(hook);

  wchar_t className[64] = L"";
  GetClassNameW(shownWindow, className, 64);
  RECT client{};
  GetClientRect(shownWindow, &client);
  PostMessageW(shownWindow, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(child.hProcess, 10000) == WAIT_OBJECT_0;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(child.hProcess, &code);
  if (!ended) TerminateProcess(child.hProcess, 99);

  std::printf("{\"ok\": %s, \"shown_ms\": %.3f, \"ready_ms\": %.3f, \"client\": [%ld, %ld], \"class\": \"%ls\", "
              "\"ended\": %s, \"exit_code\": %lu}\n",
              ended ? "true" : "false", millisSince(startedAt, shownAt), millisSince(startedAt, readyAt),
              client.right - client.left, client.bottom - client.top, className, ended ? "true" : "false",
              static_cast<unsigned long>(code));
  return ended ? 0 : 1;
}
