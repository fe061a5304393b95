#include "settings/settings_encoding.h"

#include <cstdint>

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

struct Utf8Step {
  uint32_t code;       // kReplacementCharacter for bytes that form no character
  std::size_t length;  // bytes taken
};

// The character that `s` (not empty) begins with. Bytes that form none give
// the replacement character for each maximal ill-formed subpart: a lead byte
// with the continuation bytes that may follow it, cut short; or a byte that
// can begin nothing, by itself.
Utf8Step firstUtf8Character(std::string_view s) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {lead, 1};
  // How many continuation bytes the lead byte asks for, and the range the
  // first of them must lie in (which rules out overlong forms, surrogates
  // and values above U+10FFFF).
  std::size_t needed = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementCharacter, 1};  // a continuation byte out of place, or a byte that begins nothing
  }
  uint32_t code = lead & (0x3F >> needed);
  std::size_t taken = 1;
  while (taken <= needed && taken < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[taken]);
    const bool fits = taken == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!fits) break;
    code = (code << 6) | (c & 0x3F);
    ++taken;
  }
  return {taken <= needed ? kReplacementCharacter : code, taken};
}

void appendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void appendUtf16Unit(uint32_t unit, SettingsEncoding order, std::string* out) {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  if (order == SettingsEncoding::Utf16LE) {
    out->push_back(low);
    out->push_back(high);
  } else {
    out->push_back(high);
    out->push_back(low);
  }
}

// Calls `take` with each UTF-16 code unit of the UTF-8 text.
template <typename Take>
void forEachUtf16Unit(std::string_view utf8, Take take) {
  while (!utf8.empty()) {
    const Utf8Step step = firstUtf8Character(utf8);
    utf8.remove_prefix(step.length);
    if (step.code < 0x10000) {
      take(step.code);
    } else {
      take(0xD800 + ((step.code - 0x10000) >> 10));
      take(0xDC00 + ((step.code - 0x10000) & 0x3FF));
    }
  }
}

// Appends the UTF-16 code units unitAt(0) to unitAt(count - 1) as UTF-8.
template <typename UnitAt>
void appendUtf16AsUtf8(std::size_t count, UnitAt unitAt, std::string* out) {
  auto isHigh = [](uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto isLow = [](uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t unit = unitAt(i);
    if (isHigh(unit) && i + 1 < count && isLow(unitAt(i + 1))) {
      appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00), out);
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      appendUtf8(kReplacementCharacter, out);
    } else {
      appendUtf8(unit, out);
    }
  }
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) appendUtf8(static_cast<unsigned char>(c), &out);
  return out;
}

std::string utf8ToLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());  // never longer than the UTF-8
  while (!bytes.empty()) {
    const Utf8Step step = firstUtf8Character(bytes);
    bytes.remove_prefix(step.length);
    out.push_back(step.code <= 0xFF ? static_cast<char>(step.code) : '?');
  }
  return out;
}

std::string utf16ToUtf8(std::string_view bytes, SettingsEncoding order) {
  auto unitAt = [&bytes, order](std::size_t i) -> uint32_t {
    const uint32_t first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return order == SettingsEncoding::Utf16LE ? (second << 8 | first) : (first << 8 | second);
  };
  std::string out;
  out.reserve(bytes.size() / 2);  // what an ASCII text takes; other characters grow it
  appendUtf16AsUtf8(bytes.size() / 2, unitAt, &out);
  if (bytes.size() % 2 != 0) appendUtf8(kReplacementCharacter, &out);
  return out;
}

std::string utf16UnitsToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  appendUtf16AsUtf8(units.size(), [&units](std::size_t i) -> uint32_t { return units[i]; }, &out);
  return out;
}

std::u16string utf8ToUtf16Units(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  forEachUtf16Unit(utf8, [&out](uint32_t unit) { out.push_back(static_cast<char16_t>(unit)); });
  return out;
}

SettingsEncoding encodingByMark(std::string_view file, std::size_t* markLength) {
  if (file.substr(0, 3) == "\xEF\xBB\xBF") {
    *markLength = 3;
    return SettingsEncoding::Utf8;
  }
  if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
    *markLength = 2;
    return file[0] == '\xFF' ? SettingsEncoding::Utf16LE : SettingsEncoding::Utf16BE;
  }
  *markLength = 0;
  return SettingsEncoding::EightBit;
}

std::string fileTextAsUtf8(std::string_view file) {
  std::size_t mark = 0;
  const SettingsEncoding encoding = encodingByMark(file, &mark);
  file.remove_prefix(mark);
  if (encoding == SettingsEncoding::Utf16LE || encoding == SettingsEncoding::Utf16BE) return utf16ToUtf8(file, encoding);
  return std::string(file);
}

std::string utf8ToUtf16(std::string_view utf8, SettingsEncoding order) {
  std::string out;
  appendUtf8AsUtf16(utf8, order, &out);
  return out;
}

void appendUtf8AsUtf16(std::string_view utf8, SettingsEncoding order, std::string* out) {
  forEachUtf16Unit(utf8, [order, out](uint32_t unit) { appendUtf16Unit(unit, order, out); });
}

std::size_t utf16UnitCount(std::string_view utf8) {
  std::size_t units = 0;
  forEachUtf16Unit(utf8, [&units](uint32_t) { ++units; });
  return units;
}
