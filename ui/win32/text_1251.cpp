/*
 * Converts between Windows-1251 and UTF-16 by calling the system twice: once to measure, once to
 * fill a string of that size. Empty input and a failed measurement both give an empty string.
 */
#include "ui/win32/text_1251.h"

#include <windows.h>

namespace {
constexpr UINT kCyrillicCodePage = 1251;
}

std::wstring wideFrom1251(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  // The explicit length keeps a terminator out of the count and lets embedded zeros through.
  const int wideLength = MultiByteToWideChar(kCyrillicCodePage, 0, text.data(), length, nullptr, 0);
  if (wideLength <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(kCyrillicCodePage, 0, text.data(), length, &wide[0], wideLength);
  return wide;
}

std::string narrowTo1251(const std::wstring& text) {
  // The system function treats a length of 0 as an error.
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // No best-fit mapping: a character outside the code page must not turn
  // into a look-alike digit or letter.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int narrowLength =
      WideCharToMultiByte(kCyrillicCodePage, flags, text.data(), length, nullptr, 0, "?", nullptr);
  if (narrowLength <= 0) return std::string();
  std::string narrow(static_cast<size_t>(narrowLength), '\0');
  WideCharToMultiByte(kCyrillicCodePage, flags, text.data(), length, &narrow[0], narrowLength, "?", nullptr);
  return narrow;
}
