/*
 * Converts between UTF-8 and wide text by way of char16_t strings, and turns a system error code
 * into UTF-8 text that always ends with the code's number.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "settings/settings_encoding.h"
#include "tools/common/win32/wide_text.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

std::wstring wideText(std::string_view utf8) {
  const std::u16string units = utf8ToUtf16Units(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string utf8Text(std::wstring_view wide) {
  return utf16UnitsToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string systemMessageText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? utf8Text(std::wstring_view(text, length)) : "";
  // The system allocated this buffer, so it is released here, once its text has been copied into
  // message. LocalFree accepts the null that a failed call leaves.
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "system error";
  return message + " (error " + std::to_string(code) + ")";
}
