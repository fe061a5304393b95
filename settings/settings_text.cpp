#include "settings/settings_text.h"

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
  std::size_t mark = 0;
  text.encoding = encodingByMark(file, &mark);
  // UTF-8's lines stand in the file's bytes after the mark; UTF-16's in its text.
  std::size_t from = text.encoding == SettingsEncoding::Utf8 ? mark : 0;
  if (isUtf16(text.encoding)) text.utf16Text = utf16ToUtf8(file.substr(mark), text.encoding);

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
    writeItems(text, [&units](std::string_view piece) { units += utf16UnitCount(piece); });
    out.reserve(2 * units);
    appendUtf8AsUtf16(kUtf8Mark, text.encoding, &out);  // U+FEFF, the mark in every encoding
    writeItems(text, [&text, &out](std::string_view piece) { appendUtf8AsUtf16(piece, text.encoding, &out); });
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
