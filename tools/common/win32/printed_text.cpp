#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <algorithm>

#include "tools/common/printed_text.h"
#include "tools/common/win32/wide_text.h"

namespace {

// Windows XP and 7 take a console write into a buffer of 64 KiB shared with
// the console itself, and refuse a larger one: pieces of 8192 code units
// always fit.
constexpr std::size_t kConsolePiece = 8192;

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool writeToConsole(HANDLE console, const std::wstring& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t count = std::min(kConsolePiece, text.size() - pos);
    if (pos + count < text.size() && isHighSurrogate(text[pos + count - 1])) --count;  // a pair stays whole
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + pos, static_cast<DWORD>(count), &written, nullptr) || written == 0)
      return false;
    pos += written;
  }
  return true;
}

}  // namespace

bool printText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
  }
  // Whatever the C runtime still holds for the console goes first.
  if (std::fflush(stream) != 0) return false;
  return writeToConsole(handle, wideText(text));
}
