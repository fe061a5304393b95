#include "ui/win32/newer_dpi_api.h"

namespace {

using MonitorFromRectFunction = HMONITOR(WINAPI*)(LPCRECT, DWORD);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

constexpr DWORD kMonitorDefaultToNearest = 2;  // MONITOR_DEFAULTTONEAREST
constexpr int kEffectiveDpi = 0;               // MDT_EFFECTIVE_DPI: the scale the user chose

template <typename Function>
Function lookUp(HMODULE module, const char* name) {
  FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

HMODULE user32() { return GetModuleHandleW(L"user32.dll"); }

// shcore.dll, Windows 8.1 and later, from the system's own folder only (a
// file of that name beside the program is never taken). Once loaded it stays
// loaded, like any library a program uses. Before Windows 8.1 there is none,
// and XP and Vista refuse the search flag: either way, nothing is found.
HMODULE shcore() {
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  const HMODULE loaded = GetModuleHandleW(L"shcore.dll");
  return loaded != nullptr ? loaded : LoadLibraryExW(L"shcore.dll", nullptr, kSearchSystem32);
}

}  // namespace

int monitorDpiOf(const RECT& area) {
  const auto monitorFromRect = lookUp<MonitorFromRectFunction>(user32(), "MonitorFromRect");
  if (monitorFromRect == nullptr) return 0;
  const HMONITOR monitor = monitorFromRect(&area, kMonitorDefaultToNearest);
  if (monitor == nullptr) return 0;
  const auto getDpiForMonitor = lookUp<GetDpiForMonitorFunction>(shcore(), "GetDpiForMonitor");
  UINT dpiX = 0;
  UINT dpiY = 0;
  if (getDpiForMonitor == nullptr || FAILED(getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY))) return 0;
  return static_cast<int>(dpiY);
}

void addWindowFrame(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  const auto forDpi = lookUp<AdjustWindowRectExForDpiFunction>(user32(), "AdjustWindowRectExForDpi");
  if (forDpi != nullptr && forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}
