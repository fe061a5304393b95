#pragma once
// The panel's Russian texts (ui/texts.h, Windows-1251 bytes) as UTF-8, for
// the web page, which says the same things in the same words.
#include <string>

// ASCII as it is; the Cyrillic letters, Ё and ё, the ellipsis and the
// no-break space as their characters; any other byte above 0x7F as "?".
std::string cp1251ToUtf8(const std::string& text);
