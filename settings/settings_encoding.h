#pragma once
// The characters of wavedesk.ini: how its text is stored, and the steps
// between 8-bit text, UTF-8 and UTF-16 in either byte order. Every way a
// byte that forms no character is read is decided here, once. The tools
// read their other text files by the same marks, and the Windows build of
// the sender speaks to the system's wide (UTF-16) functions through the
// code-unit forms below.
#include <cstddef>
#include <string>
#include <string_view>

// How the file's text is stored: 8-bit bytes as they stand, or, after a
// byte-order mark, UTF-8 (EF BB BF), UTF-16 little endian (FF FE) or big
// endian (FE FF).
enum class SettingsEncoding { EightBit, Utf8, Utf16LE, Utf16BE };

// The encoding that the byte-order mark at the start of `file` names, and the
// mark's length in `markLength`; EightBit with 0 when there is none (the
// file's very first bytes decide: EF BB BF, FF FE, FE FF).
SettingsEncoding encodingByMark(std::string_view file, std::size_t* markLength);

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

// UTF-16 code units (Windows' wide text) as UTF-8, and back, by the same
// rules: a surrogate that is not one half of a pair becomes U+FFFD, and so
// do bytes that form no character.
std::string utf16UnitsToUtf8(std::u16string_view units);
std::u16string utf8ToUtf16Units(std::string_view utf8);

// The text of a whole file as UTF-8, read by its byte-order mark (which is
// left out); without one, the bytes as they stand.
std::string fileTextAsUtf8(std::string_view file);

// The same, added to the end of `out`, and the number of UTF-16 code units
// the UTF-8 text becomes: a text written in pieces is sized first, then
// written once.
void appendUtf8AsUtf16(std::string_view utf8, SettingsEncoding order, std::string* out);
std::size_t utf16UnitCount(std::string_view utf8);
