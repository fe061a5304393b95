#pragma once
// The window of the baseline programs: the panel's style, place and client
// size, taken from the panel's own layout table so that both open the same
// window; closing it ends the program.
#include <windows.h>

#include "ui/win32/control_layout.h"

inline LRESULT CALLBACK baselineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class, opens the window and shows it, as the panel does.
inline HWND openBaselineWindow(HINSTANCE instance, const wchar_t* title, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = L"WavedeskBenchBaseline";
  if (!RegisterClassExW(&windowClass)) return nullptr;

  RECT outer{0, 0, kMainClientWidth, kMainClientHeight};
  AdjustWindowRectEx(&outer, kMainWindowStyle, FALSE, kMainWindowExStyle);
  HWND window = CreateWindowExW(kMainWindowExStyle, windowClass.lpszClassName, title, kMainWindowStyle, kMainWindowX,
                                kMainWindowY, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

inline int runBaselineLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
