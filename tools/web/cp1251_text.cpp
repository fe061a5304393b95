/*
 * Maps each Windows-1251 byte to a Unicode code point and appends that as UTF-8.
 */
#include "tools/web/cp1251_text.h"

namespace {

// Writes one to three bytes, which covers code points up to 0xFFFF: 0x410 becomes D0 90.
void appendUtf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string cp1251ToUtf8(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // Where char is signed, 0xC0 would otherwise widen to a huge number and give a wrong code
    // point.
    const unsigned byte = static_cast<unsigned char>(ch);
    unsigned code = '?';
    if (byte < 0x80) code = byte;
    else if (byte >= 0xC0) code = 0x410 + (byte - 0xC0);  // А to я
    else if (byte == 0xA8) code = 0x401;                  // Ё
    else if (byte == 0xB8) code = 0x451;                  // ё
    else if (byte == 0x85) code = 0x2026;                 // …
    else if (byte == 0xA0) code = 0xA0;                   // no-break space
    appendUtf8(code, &out);
  }
  return out;
}
