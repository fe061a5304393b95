#include "settings/settings_text.h"

#include <cstdint>
#include <utility>

namespace {

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

bool isUtf16(SettingsEncoding encoding) {
  return encoding == SettingsEncoding::Utf16LE || encoding == SettingsEncoding::Utf16BE;
}

// The text the lines stand in.
const std::string& body(const SettingsText& text) { return isUtf16(text.encoding) ? text.utf16Text : text.fileBytes; }

std::string_view lineAt(const SettingsText& text, std::size_t index) {
  const SettingsLine& line = text.lines[index];
  return std::string_view(body(text)).substr(line.begin, line.end - line.begin);
}

// Calls `take` with each non-empty line of `text` from `pos` on, byte by
// byte: line breaks, the empty lines between them and the next line's
// leading blanks are all passed over alike.
template <typename Take>
void forEachLine(const std::string& text, std::size_t pos, Take take) {
  const char* const p = text.data();
  const std::size_t end = text.size();
  while (pos < end) {
    if (isBlank(p[pos]) || isBreak(p[pos])) {
      ++pos;
      continue;
    }
    const std::size_t begin = pos;
    while (pos < end && !isBreak(p[pos])) ++pos;
    take(SettingsLine{begin, pos});
  }
}

// A line's kind is its first character.
SettingsItemKind kindOf(std::string_view line) {
  if (line[0] == ';') return SettingsItemKind::Comment;
  if (line[0] == '[') return SettingsItemKind::Group;
  return SettingsItemKind::Entry;
}

// After the ";" and one space that directly follows it.
std::string_view commentText(std::string_view line) {
  line.remove_prefix(1);
  if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  return line;
}

// After the "[", up to the first "]" or the end of the line.
std::string_view groupName(std::string_view line) {
  line.remove_prefix(1);
  return line.substr(0, line.find(']'));
}

// Up to the first "=", or the whole line, without trailing blanks.
std::string_view entryKey(std::string_view line) {
  std::string_view key = line.substr(0, line.find('='));
  while (!key.empty() && isBlank(key.back())) key.remove_suffix(1);
  return key;
}

// After the first "=" and the blanks after it; empty for a line without "=".
std::string_view entryValue(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view value = line.substr(equals + 1);
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  return value;
}

char foldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && foldAsciiCase(a[i]) != foldAsciiCase(b[i])) return false;
  }
  return true;
}

// Whether an entry line has the key `key`, which is a key a line can have
// (no "=" in it, no blank at its end): the line begins with it, and blanks
// and then "=" or the end of the line follow. Asked this way round, a line
// that begins otherwise is passed over at its first character: a lookup
// walks every entry of the top section until one matches.
bool entryHasKey(std::string_view line, std::string_view key) {
  if (line.size() < key.size() || !sameLetters(line.substr(0, key.size()), key)) return false;
  std::size_t pos = key.size();
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  return pos == line.size() || line[pos] == '=';
}

// The first entry of the top section with this key (in the file's form), or
// kNoLine.
std::size_t findEntry(const SettingsText& text, std::string_view key) {
  // A key with "=" in it, or with a blank at its end, is no line's key.
  const bool lineKey = key.find('=') == std::string_view::npos && (key.empty() || !isBlank(key.back()));
  if (!lineKey) return kNoLine;
  const char* const lines = body(text).data();
  for (std::size_t i = 0; i < text.topSectionEnd; ++i) {
    const SettingsLine& place = text.lines[i];
    const std::string_view line(lines + place.begin, place.end - place.begin);
    if (kindOf(line) == SettingsItemKind::Entry && entryHasKey(line, key)) return i;
  }
  return kNoLine;
}

// The entry with this key among those the program added, or kNoLine.
std::size_t findAdded(const SettingsText& text, std::string_view key) {
  for (std::size_t i = 0; i < text.added.size(); ++i) {
    if (sameLetters(text.added[i].key, key)) return i;
  }
  return kNoLine;
}

// Text in the form its file stores: UTF-8 in a file with a mark.
std::string storedForm(const SettingsText& text, std::string_view bytes) {
  return text.encoding == SettingsEncoding::EightBit ? std::string(bytes) : latin1ToUtf8(bytes);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// --- Characters ---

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

// --- Writing back ---

const char kUtf8Mark[] = "\xEF\xBB\xBF";

// The content of the file after its mark, a piece at a time, each piece whole
// characters of UTF-8 (or 8-bit bytes).
template <typename Put>
void writeItems(const SettingsText& text, Put put) {
  if (text.encoding != SettingsEncoding::EightBit) put("\r\n");  // an empty line after the mark
  forEachSettingsItem(text, [&put](const SettingsItem& item) {
    switch (item.kind) {
      case SettingsItemKind::Comment:
        put("; ");
        put(item.text);
        break;
      case SettingsItemKind::Group:
        put("[");
        put(item.text);
        put("]");
        break;
      case SettingsItemKind::Entry:
        put(item.text);
        put(" = ");
        put(item.value);
        break;
    }
    put("\r\n");
  });
}

}  // namespace

SettingsText parseSettingsText(std::string bytes) {
  SettingsText text;
  text.fileBytes = std::move(bytes);
  const std::string_view file = text.fileBytes;
  std::size_t from = 0;
  if (file.substr(0, 3) == kUtf8Mark) {
    text.encoding = SettingsEncoding::Utf8;
    from = 3;
  } else if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
    text.encoding = file[0] == '\xFF' ? SettingsEncoding::Utf16LE : SettingsEncoding::Utf16BE;
    text.utf16Text = utf16ToUtf8(file.substr(2), text.encoding);
  }

  // Counted first, so that the list is made once at its size: growing it
  // line by line would hold the old and the new list at once, for a large
  // file of short lines more than the file itself.
  std::size_t count = 0;
  forEachLine(body(text), from, [&count](SettingsLine) { ++count; });
  text.lines.reserve(count);
  const std::string& lines = body(text);
  text.topSectionEnd = kNoLine;
  forEachLine(lines, from, [&text, &lines](SettingsLine line) {
    if (text.topSectionEnd == kNoLine && lines[line.begin] == '[') text.topSectionEnd = text.lines.size();
    text.lines.push_back(line);
  });
  if (text.topSectionEnd == kNoLine) text.topSectionEnd = text.lines.size();
  return text;
}

void forEachSettingsItem(const SettingsText& text, const std::function<void(const SettingsItem&)>& visit) {
  auto visitAdded = [&text, &visit] {
    for (const SettingsWrite& write : text.added) visit(SettingsItem{SettingsItemKind::Entry, write.key, write.value});
  };
  auto nextReplaced = text.replaced.begin();
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    if (i == text.topSectionEnd) visitAdded();
    if (nextReplaced != text.replaced.end() && nextReplaced->first == i) {
      visit(SettingsItem{SettingsItemKind::Entry, nextReplaced->second.key, nextReplaced->second.value});
      ++nextReplaced;
      continue;
    }
    const std::string_view line = lineAt(text, i);
    switch (kindOf(line)) {
      case SettingsItemKind::Comment: visit(SettingsItem{SettingsItemKind::Comment, commentText(line), {}}); break;
      case SettingsItemKind::Group: visit(SettingsItem{SettingsItemKind::Group, groupName(line), {}}); break;
      case SettingsItemKind::Entry:
        visit(SettingsItem{SettingsItemKind::Entry, entryKey(line), entryValue(line)});
        break;
    }
  }
  if (text.topSectionEnd == text.lines.size()) visitAdded();
}

std::vector<SettingsItem> settingsItems(const SettingsText& text) {
  std::vector<SettingsItem> items;
  forEachSettingsItem(text, [&items](const SettingsItem& item) { items.push_back(item); });
  return items;
}

bool lookupSetting(const SettingsText& text, const char* key, std::string* value) {
  const std::string wanted = storedForm(text, key);
  std::string_view stored;
  const std::size_t line = findEntry(text, wanted);
  if (line != kNoLine) {
    const auto written = text.replaced.find(line);
    stored = written != text.replaced.end() ? std::string_view(written->second.value) : entryValue(lineAt(text, line));
  } else {
    const std::size_t added = findAdded(text, wanted);
    if (added == kNoLine) return false;
    stored = text.added[added].value;
  }
  stored = trimBlanks(stored);
  *value = text.encoding == SettingsEncoding::EightBit ? std::string(stored) : utf8ToLatin1(stored);
  return true;
}

void assignSetting(SettingsText* text, const char* key, const std::string& value) {
  // Made whole first: if its memory is not there, the text stays as it was.
  SettingsWrite write{storedForm(*text, key), storedForm(*text, value)};
  const std::size_t line = findEntry(*text, write.key);
  if (line != kNoLine) {
    text->replaced.insert_or_assign(line, std::move(write));
    return;
  }
  const std::size_t added = findAdded(*text, write.key);
  if (added != kNoLine) {
    text->added[added] = std::move(write);
  } else {
    text->added.push_back(std::move(write));
  }
}

std::string serialiseSettingsText(const SettingsText& text) {
  // Sized first, exactly: a large file's new content is then held once, not
  // in a buffer that doubles as it fills.
  std::string out;
  if (isUtf16(text.encoding)) {
    std::size_t units = 1;  // the mark
    writeItems(text, [&units](std::string_view piece) { forEachUtf16Unit(piece, [&units](uint32_t) { ++units; }); });
    out.reserve(2 * units);
    appendUtf16Unit(0xFEFF, text.encoding, &out);
    writeItems(text, [&text, &out](std::string_view piece) {
      forEachUtf16Unit(piece, [&text, &out](uint32_t unit) { appendUtf16Unit(unit, text.encoding, &out); });
    });
    return out;
  }
  const std::string_view mark = text.encoding == SettingsEncoding::Utf8 ? kUtf8Mark : "";
  std::size_t length = mark.size();
  writeItems(text, [&length](std::string_view piece) { length += piece.size(); });
  out.reserve(length);
  out += mark;
  writeItems(text, [&out](std::string_view piece) { out += piece; });
  return out;
}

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
  auto isHigh = [](uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto isLow = [](uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::string out;
  out.reserve(bytes.size() / 2);  // what an ASCII text takes; other characters grow it
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const uint32_t unit = unitAt(i);
    if (isHigh(unit) && i + 1 < units && isLow(unitAt(i + 1))) {
      appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00), &out);
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      appendUtf8(kReplacementCharacter, &out);
    } else {
      appendUtf8(unit, &out);
    }
  }
  if (bytes.size() % 2 != 0) appendUtf8(kReplacementCharacter, &out);
  return out;
}

std::string utf8ToUtf16(std::string_view utf8, SettingsEncoding order) {
  std::string out;
  forEachUtf16Unit(utf8, [order, &out](uint32_t unit) { appendUtf16Unit(unit, order, &out); });
  return out;
}
