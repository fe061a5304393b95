// Click-to-frame baseline: the panel's window with one push button where the
// panel has SetButton1. A click writes a five-byte frame to the port, one byte
// per write as the panel does, and goes straight back to the event loop. It
// carries the panel's manifest, so that its button is the same version 6
// button as the panel's (Wine's older button repaints itself before it
// reports a click, which would make the baseline slower than the panel).
//   minimal_sender.exe [PORT]      (default COM1)
#include <cstring>

#include "bench/win32/baseline_window.h"

namespace {

HANDLE port = INVALID_HANDLE_VALUE;

// Channel 1 at 1000 Hz with the default settings: what the panel sends then.
const unsigned char kFrame[5] = {0x03, 0x9C, 0xC4, 0x20, 0x00};

LRESULT CALLBACK senderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == SetButton1 && HIWORD(wParam) == BN_CLICKED) {
    for (unsigned char byte : kFrame) {
      DWORD written = 0;
      WriteFile(port, &byte, 1, &written, nullptr);
    }
    return 0;
  }
  return baselineWindowProc(window, message, wParam, lParam);
}

const ControlRow* setButtonRow() {
  for (const ControlRow& row : kControlLayout)
    if (row.id == SetButton1) return &row;
  return nullptr;
}

// The port as the panel leaves it for sending: 8 data bits, no parity, one stop bit.
bool openPort(const wchar_t* name) {
  wchar_t path[32] = L"\\\\.\\";
  wcsncat(path, name, 16);
  port = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return false;
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return false;
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  return SetCommState(port, &dcb) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  if (!openPort(commandLine != nullptr && commandLine[0] != L'\0' ? commandLine : L"COM1")) return 2;
  HWND window = openBaselineWindow(instance, L"wavedesk bench: minimal sender", senderWindowProc);
  const ControlRow* row = setButtonRow();
  if (window == nullptr || row == nullptr) return 1;
  CreateWindowExW(0, L"Button", L"Set", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, row->x, row->y,
                  row->width, row->height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(SetButton1)),
                  instance, nullptr);
  const int code = runBaselineLoop();
  CloseHandle(port);
  return code;
}
