#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "tools/send/sender_environment.h"

std::string environmentText(const char* name) {
  std::vector<char> value(256);
  for (;;) {
    const DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // not set, or set empty
    if (length < value.size()) return std::string(value.data(), length);
    value.resize(length);  // the size it needs, with its terminating zero
  }
}
