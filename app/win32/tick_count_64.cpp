// The C runtime's thread library (winpthreads) imports GetTickCount64, which
// Windows XP's kernel32 lacks: with that import the program would not even
// load there. This file fills the import's slot itself, so the linker takes
// no import from kernel32: the system's own function where there is one
// (Vista and later), the 32-bit tick count where not. The panel does not wait
// on that library's clock; its own drain clock is GetTickCount.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using TickCount64 = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI tickCountOfXp() { return GetTickCount(); }

TickCount64 systemTickCount64() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
  return found != nullptr ? reinterpret_cast<TickCount64>(reinterpret_cast<void*>(found)) : tickCountOfXp;
}

ULONGLONG WINAPI tickCount64() {
  static const TickCount64 clock = systemTickCount64();
  return clock();
}

}  // namespace

// The import slot, under the name the library's call goes through.
extern "C" const TickCount64 importedTickCount64 __asm__("__imp__GetTickCount64@0") = tickCount64;
