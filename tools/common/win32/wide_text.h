#pragma once
// The steps between the tools' UTF-8 text and the wide (UTF-16) text of the
// Windows functions, by the one set of rules in settings/settings_encoding
// (a code unit or byte that forms no character becomes U+FFFD), so that the
// same text converts alike on every Windows from XP on.
#include <string>
#include <string_view>

std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

// The system's message for the error `code` (GetLastError), in UTF-8,
// without the line end it comes with, followed by " (error N)".
std::string systemMessageText(unsigned long code);
