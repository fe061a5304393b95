// Click-to-frame baseline: the panel's window with one push button where the
// panel has SetButton1 and one digit field where it has FreqEdit1, in the
// panel's large font. A click does what a Set click must do before its frame
// goes out: it replaces the field's text (an edit control lays its text out
// again each time), then writes a five-byte frame to the port, one byte per
// write as the panel does, and goes straight back to the event loop. It
// carries the panel's manifest, so that its controls are the same version 6
// controls as the panel's (Wine's older button repaints itself before it
// reports a click, which would make the baseline slower than the panel).
//   minimal_sender.exe [PORT]      (default COM1)
#include <cstring>

#include "bench/win32/baseline_window.h"
#include "ui/view.h"
#include "ui/win32/fonts.h"

namespace {

HANDLE port = INVALID_HANDLE_VALUE;
HWND field = nullptr;

// Channel 1 at 1000 Hz with the default settings: what the panel sends then.
const unsigned char kFrame[5] = {0x03, 0x9C, 0xC4, 0x20, 0x00};

LRESULT CALLBACK senderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == SetButton1 && HIWORD(wParam) == BN_CLICKED) {
    SetWindowTextW(field, L"1000");
    for (unsigned char byte : kFrame) {
      DWORD written = 0;
      WriteFile(port, &byte, 1, &written, nullptr);
    }
    return 0;
  }
  return baselineWindowProc(window, message, wParam, lParam);
}

const ControlRow* layoutRow(int32_t id) {
  for (const ControlRow& row : kControlLayout)
    if (row.id == id) return &row;
  return nullptr;
}

HWND makeControl(HWND window, HINSTANCE instance, const ControlRow& row, const wchar_t* text) {
  const ControlForm form = controlForm(row.kind);
  return CreateWindowExW(form.exStyle, form.className, text, WS_CHILD | WS_VISIBLE | form.style, row.x, row.y,
                         row.width, row.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)),
                         instance, nullptr);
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
  const ControlRow* buttonRow = layoutRow(SetButton1);
  const ControlRow* fieldRow = layoutRow(FreqEdit1);
  if (window == nullptr || buttonRow == nullptr || fieldRow == nullptr) return 1;
  makeControl(window, instance, *buttonRow, L"Set");
  createFonts();
  field = makeControl(window, instance, *fieldRow, L"1000");
  SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(fieldRow->font)), TRUE);
  const int code = runBaselineLoop();
  CloseHandle(port);
  return code;
}
