#pragma once
// The characters of wavedesk.ini: how its text is stored, and the steps
// between 8-bit text, UTF-8 and UTF-16 in either byte order. Every way a
// byte that forms no character is read is decided here, once.
#include <cstddef>
#include <string>
#include <string_view>

// How the file's text is stored: 8-bit bytes as they stand, or, after a
// byte-order mark, UTF-8 (EF BB BF), UTF-16 little endian (FF FE) or big
// endian (FE FF).
enum class SettingsEncoding { EightBit, Utf8, Utf16LE, Utf16BE };

// 8-bit text as UTF-8, each byte taken as the character U+0000 to U+00FF.
std::string latin1ToUtf8(std::string_view bytes);

// UTF-8 as 8-bit text: U+0000 to U+00FF become that byte, any other character
// "?". Bytes that form no character become "?" too, one for each maximal
// subpart of an ill-formed sequence (the usual rule for replacement
// characters): a lead byte with the continuation bytes that may follow it,
// cut short, is one "?"; a byte that can begin nothing is one "?" by itself.
std::string utf8ToLatin1(std::string_view bytes);

// UTF-16 code units, two bytes each in the given order, as UTF-8. A surrogate
// that is not one half of a pair, and a last byte left over from an odd
// length, become U+FFFD, the replacement character.
std::string utf16ToUtf8(std::string_view bytes, SettingsEncoding order);
// UTF-8 as UTF-16 in the given order; bytes that form no character become
// U+FFFD.
std::string utf8ToUtf16(std::string_view utf8, SettingsEncoding order);

// The same, added to the end of `out`, and the number of UTF-16 code units
// the UTF-8 text becomes: a text written in pieces is sized first, then
// written once.
void appendUtf8AsUtf16(std::string_view utf8, SettingsEncoding order, std::string* out);
std::size_t utf16UnitCount(std::string_view utf8);
