// Start-up reference for finding where the time goes: the panel's window with
// the panel's nineteen controls (same classes, styles, places and captions,
// and the panel's manifest, so version 6 of the common controls) but nothing
// else of the panel: no fonts, pictures, colours, settings or port.
#include <string>

#include "bench/win32/baseline_window.h"

namespace {

std::wstring wideFrom1251(const char* text) {
  wchar_t buffer[128] = L"";
  MultiByteToWideChar(1251, 0, text, -1, buffer, 128);
  return buffer;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  HWND window = openBaselineWindow(instance, L"wavedesk bench: minimal controls", baselineWindowProc);
  if (window == nullptr) return 1;
  for (const ControlRow& row : kControlLayout) {
    const ControlForm form = controlForm(row.kind);
    CreateWindowExW(form.exStyle, form.className, wideFrom1251(row.caption).c_str(), WS_CHILD | WS_VISIBLE | form.style,
                    row.x, row.y, row.width, row.height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
  }
  return runBaselineLoop();
}
