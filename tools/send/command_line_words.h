#pragma once
// The words of a Windows command line: the program gets its arguments from
// the UTF-16 text the system keeps (GetCommandLineW), since the C runtime's
// argv holds them in the 8-bit code page, where a letter outside it (any
// Cyrillic one under Windows-1252) is lost.
#include <string>
#include <string_view>
#include <vector>

// The words of `line` by the Microsoft C runtime's rules ("Parsing C
// command-line arguments"), each as UTF-8, the program's name first:
// - the name ends at the first space or tab outside double quotes, which
//   are left out; backslashes are plain characters there;
// - after it, words are parted by spaces and tabs outside double quotes; a
//   quoted part may stand anywhere in a word, and a line that ends inside
//   one ends the last word there;
// - 2n backslashes before a double quote become n, and the quote begins or
//   ends a quoted part; 2n + 1 become n and a literal quote; backslashes
//   before anything else stay as they are;
// - inside a quoted part, two double quotes are one literal quote.
// A surrogate without its other half becomes U+FFFD.
std::vector<std::string> commandLineWords(std::u16string_view line);
