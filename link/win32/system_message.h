#pragma once
// The system's words for an error code, as the port's failures give them.

#include <string>

// The message for `code` in `language` (a Win32 LANGID; 0 lets the system
// choose), in UTF-8 without its line end; empty when the system has none.
std::string systemMessageIn(unsigned long code, unsigned short language);
