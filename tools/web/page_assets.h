#pragma once
// The page's source files as the build embeds them (embed_page.cmake):
// their bytes, and the hashes by which the Content-Security-Policy allows
// the style and the script, and nothing else.
#include <cstddef>

extern const char kPageHtml[];
extern const std::size_t kPageHtmlSize;
extern const char kPageCss[];
extern const std::size_t kPageCssSize;
extern const char kPageScript[];
extern const std::size_t kPageScriptSize;
extern const char kPageCssHash[];    // "sha256-BASE64"
extern const char kPageScriptHash[];
