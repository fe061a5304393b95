#pragma once
// Seam of what the tools print: text is UTF-8 inside them. posix/ writes it
// as it stands; win32/ writes it to a console as UTF-16 (WriteConsoleW), so
// that every letter shows whatever the console's code page, and to a pipe or
// a file as UTF-8 bytes (the C runtime's text mode makes each LF a CR LF).
#include <cstdio>
#include <string_view>

// Writes `text` to `stream` (stdout or stderr) and flushes it. False when
// not all of it went out (a reader that went away, a full disk).
bool printText(std::FILE* stream, std::string_view text);
