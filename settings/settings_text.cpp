// Why the scan and the items are as they are: a 32-bit panel takes a large
// wavedesk.ini in one block. Eight-byte items that point into the file's own
// bytes hold a 100 MiB file's load to 1.2 (long lines) and 1.7 (ten-byte
// lines) times its size at the peak, where items that also kept the value's
// place (16 bytes) took 1.4 and 2.3; the word-wise search for line breaks
// parses about 1.7 GB/s, byte by byte 1.2 GB/s; inih on the same files reads
// 0.21 GB/s (bench/settings, host build; see bench/README.md).
#include "settings/settings_text.h"

#include <cstring>
#include <utility>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

// Bytes that may stand between two lines' contents: the line breaks, the empty
// lines they enclose and the next line's leading blanks are all passed over.
bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Eight bytes at a time: a word with a high bit set in each byte that equals
// `pattern`'s byte. Bits above the first match may be false alarms, the lowest
// one never is.
inline uint64_t bytesEqual(uint64_t word, uint64_t pattern) {
  const uint64_t x = word ^ pattern;
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// The word-wise scan below reads the lowest-addressed byte as the lowest one.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordWise = true;
#else
constexpr bool kWordWise = false;
#endif

// The position of the first CR or LF at or after `pos`, or `end`. Lines are
// usually tens of bytes, comments and values often longer: the word-wise scan
// keeps the cost per byte low on either.
std::size_t findBreak(const char* p, std::size_t pos, std::size_t end) {
  if (kWordWise) {
    while (pos + 8 <= end) {
      uint64_t word;
      std::memcpy(&word, p + pos, 8);
      const uint64_t hits = bytesEqual(word, 0x0D0D0D0D0D0D0D0Dull) | bytesEqual(word, 0x0A0A0A0A0A0A0A0Aull);
      if (hits != 0) {
        std::size_t byte = 0;
        for (uint64_t h = hits; (h & 0x80) == 0; h >>= 8) ++byte;
        return pos + byte;
      }
      pos += 8;
    }
  }
  while (pos < end && !isBreak(p[pos])) ++pos;
  return pos;
}

char foldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool keysMatch(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i] && foldAsciiCase(a[i]) != foldAsciiCase(b[i])) return false;
  }
  return true;
}

bool inAddedBytes(const SettingsText& text, uint32_t offset) { return offset >= text.fileBytes.size(); }

const char* bytesAt(const SettingsText& text, uint32_t offset) {
  return inAddedBytes(text, offset) ? text.addedBytes.data() + (offset - text.fileBytes.size())
                                    : text.fileBytes.data() + offset;
}

// Where a key stands in the top section: the index of its first entry, or,
// when absent, the index at which a new entry belongs (the first group header,
// or the end of the list).
struct TopSectionPlace {
  bool found;
  std::size_t index;
};

TopSectionPlace findInTopSection(const SettingsText& text, const std::string& key) {
  const SettingsArray<SettingsItem>& items = text.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SettingsItem& item = items[i];
    const SettingsItemKind kind = settingsItemKind(item);
    if (kind == SettingsItemKind::Group) return {false, i};
    if (kind == SettingsItemKind::Entry && item.keyLength == key.size() &&
        keysMatch(bytesAt(text, item.offset), key.data(), key.size())) {
      return {true, i};
    }
  }
  return {false, items.size()};
}

// Text in the form its file stores: UTF-8 in a UTF-8 file.
std::string storedForm(const SettingsText& text, const char* bytes, std::size_t length) {
  return text.utf8 ? latin1ToUtf8(bytes, length) : std::string(bytes, length);
}

SettingsItem makeItem(SettingsItemKind kind, std::size_t offset, std::size_t keyLength) {
  SettingsItem item;
  item.offset = static_cast<uint32_t>(offset);
  item.keyLength = static_cast<uint32_t>(keyLength);
  item.kind = static_cast<uint32_t>(kind);
  return item;
}

// Reserving for the item list: a first guess from the size of the file, then,
// whenever the list is full, a projection from the lines read so far, so that
// the list is copied only a few times and ends not far above its real size.
std::size_t projectedItemCount(std::size_t itemsSoFar, std::size_t bytesSoFar, std::size_t totalBytes) {
  const double perByte = static_cast<double>(itemsSoFar) / static_cast<double>(bytesSoFar > 0 ? bytesSoFar : 1);
  return static_cast<std::size_t>(perByte * static_cast<double>(totalBytes) * 1.03125) + 64;
}

}  // namespace

SettingsSpan settingsItemText(const SettingsText& text, const SettingsItem& item) {
  if (settingsItemKind(item) == SettingsItemKind::Entry) return {bytesAt(text, item.offset), item.keyLength};
  // Comments and group headers come only from the file; the text of one that
  // ends the file begins at the very end of its bytes.
  const char* p = text.fileBytes.data() + item.offset;
  const std::size_t rest = text.fileBytes.size() - item.offset;
  if (settingsItemKind(item) == SettingsItemKind::Comment) return {p, findBreak(p, 0, rest)};
  std::size_t length = 0;
  while (length < rest && p[length] != ']' && !isBreak(p[length])) ++length;
  return {p, length};
}

SettingsSpan settingsItemValue(const SettingsText& text, const SettingsItem& item) {
  const char* key = bytesAt(text, item.offset);
  if (inAddedBytes(text, item.offset)) {
    uint32_t length;
    std::memcpy(&length, key + item.keyLength, sizeof length);
    return {key + item.keyLength + sizeof length, length};
  }
  // In the file the key is followed by blanks, then "=" and the value, or the
  // end of the line when it has no "=".
  const char* p = text.fileBytes.data();
  const std::size_t end = text.fileBytes.size();
  std::size_t pos = item.offset + item.keyLength;
  while (pos < end && isBlank(p[pos])) ++pos;
  if (pos == end || p[pos] != '=') return {p + pos, 0};
  ++pos;
  while (pos < end && isBlank(p[pos])) ++pos;
  return {p + pos, findBreak(p, pos, end) - pos};
}

bool parseSettingsText(SettingsArray<char> bytes, SettingsText* text) {
  *text = SettingsText{};
  if (bytes.size() > kMaxSettingsFileBytes) return false;
  text->fileBytes = std::move(bytes);

  const char* p = text->fileBytes.data();
  const std::size_t end = text->fileBytes.size();
  std::size_t pos = 0;
  if (end >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
    text->utf8 = true;
    pos = 3;
  }

  SettingsArray<SettingsItem>& items = text->items;
  bool held = items.reserve(end / 256 + 16);  // on the small side: projecting from real lines is better
  auto add = [&](SettingsItemKind kind, std::size_t offset, std::size_t keyLength) {
    if (items.size() == items.capacity()) {
      const std::size_t least = items.size() + items.size() / 4 + 16;
      const std::size_t wanted = projectedItemCount(items.size(), pos, end);
      // The projection is a guess: if its memory is not there, the least
      // growth may still be.
      if (!(wanted > least && items.reserve(wanted)) && !items.reserve(least)) held = false;
    }
    if (held) items.push_back(makeItem(kind, offset, keyLength));
  };

  while (held) {
    while (pos < end && isSpacing(p[pos])) ++pos;
    if (pos == end) break;
    const char first = p[pos];
    if (first == ';') {
      std::size_t textStart = pos + 1;
      if (textStart < end && p[textStart] == ' ') ++textStart;
      add(SettingsItemKind::Comment, textStart, 0);
      pos = findBreak(p, textStart, end);
    } else if (first == '[') {
      add(SettingsItemKind::Group, pos + 1, 0);
      pos = findBreak(p, pos + 1, end);
    } else {
      const std::size_t keyStart = pos;
      while (pos < end && p[pos] != '=' && !isBreak(p[pos])) ++pos;
      std::size_t keyEnd = pos;
      while (keyEnd > keyStart && isBlank(p[keyEnd - 1])) --keyEnd;
      add(SettingsItemKind::Entry, keyStart, keyEnd - keyStart);
      if (pos < end && p[pos] == '=') pos = findBreak(p, pos + 1, end);
    }
  }
  if (!held) *text = SettingsText{};
  return held;
}

bool parseSettingsText(const std::string& bytes, SettingsText* text) {
  SettingsArray<char> copy;
  if (!copy.append(bytes.data(), bytes.size())) {
    *text = SettingsText{};
    return false;
  }
  return parseSettingsText(std::move(copy), text);
}

bool lookupSetting(const SettingsText& text, const char* key, SettingsArray<char>* value, bool* valueHeld) {
  *valueHeld = true;
  value->resize(0);
  const TopSectionPlace place = findInTopSection(text, storedForm(text, key, std::strlen(key)));
  if (!place.found) return false;
  const SettingsSpan v = settingsItemValue(text, text.items[place.index]);
  std::size_t begin = 0;
  std::size_t end = v.length;
  while (begin < end && isBlank(v.data[begin])) ++begin;
  while (end > begin && isBlank(v.data[end - 1])) --end;
  // 8-bit text is never longer than the UTF-8 it comes from.
  if (!value->resize(end - begin)) {
    *valueHeld = false;
    return true;
  }
  if (end > begin) {
    const std::size_t length = text.utf8 ? utf8ToLatin1(v.data + begin, end - begin, value->data())
                                         : (std::memcpy(value->data(), v.data + begin, end - begin), end - begin);
    value->resize(length);
  }
  return true;
}

bool lookupSetting(const SettingsText& text, const char* key, std::string* value) {
  SettingsArray<char> held;
  bool valueHeld = false;
  if (!lookupSetting(text, key, &held, &valueHeld)) return false;
  value->assign(held.data(), held.size());
  return true;
}

bool assignSetting(SettingsText* text, const char* key, const std::string& value) {
  const std::string storedKey = storedForm(*text, key, std::strlen(key));
  const std::string storedValue = storedForm(*text, value.data(), value.size());
  const uint32_t valueLength = static_cast<uint32_t>(storedValue.size());
  const std::size_t addedBefore = text->addedBytes.size();
  const uint64_t offset = uint64_t{text->fileBytes.size()} + addedBefore;
  if (storedKey.size() >= (std::size_t{1} << 30) ||
      offset + storedKey.size() + sizeof valueLength + storedValue.size() > 0xFFFFFFFFu) {
    return false;  // beyond what an item can point at
  }

  // The key as passed (its letter case wins), the value's length, the value.
  SettingsArray<char>& added = text->addedBytes;
  if (!added.reserve(addedBefore + storedKey.size() + sizeof valueLength + storedValue.size())) return false;
  added.append(storedKey.data(), storedKey.size());
  added.append(reinterpret_cast<const char*>(&valueLength), sizeof valueLength);
  added.append(storedValue.data(), storedValue.size());

  const SettingsItem item = makeItem(SettingsItemKind::Entry, static_cast<std::size_t>(offset), storedKey.size());
  const TopSectionPlace place = findInTopSection(*text, storedKey);
  if (place.found) {
    text->items[place.index] = item;
  } else if (!text->items.insert(place.index, item)) {
    added.resize(addedBefore);
    return false;
  }
  return true;
}

namespace {

std::size_t serialisedLength(const SettingsText& text) {
  std::size_t length = text.utf8 ? 5 : 0;
  for (const SettingsItem& item : text.items) {
    const SettingsSpan name = settingsItemText(text, item);
    switch (settingsItemKind(item)) {
      case SettingsItemKind::Comment: length += 2 + name.length; break;
      case SettingsItemKind::Group: length += 2 + name.length; break;
      case SettingsItemKind::Entry: length += name.length + 3 + settingsItemValue(text, item).length; break;
    }
    length += 2;
  }
  return length;
}

}  // namespace

bool serialiseSettingsText(const SettingsText& text, SettingsArray<char>* out) {
  out->resize(0);
  // Sized once, exactly: the appends below then never ask for memory.
  if (!out->reserve(serialisedLength(text))) return false;
  auto put = [out](const char* bytes, std::size_t length) { out->append(bytes, length); };
  if (text.utf8) put("\xEF\xBB\xBF\r\n", 5);
  for (const SettingsItem& item : text.items) {
    const SettingsSpan name = settingsItemText(text, item);
    switch (settingsItemKind(item)) {
      case SettingsItemKind::Comment:
        put("; ", 2);
        put(name.data, name.length);
        break;
      case SettingsItemKind::Group:
        put("[", 1);
        put(name.data, name.length);
        put("]", 1);
        break;
      case SettingsItemKind::Entry: {
        const SettingsSpan value = settingsItemValue(text, item);
        put(name.data, name.length);
        put(" = ", 3);
        put(value.data, value.length);
        break;
      }
    }
    put("\r\n", 2);
  }
  return true;
}

std::string serialiseSettingsText(const SettingsText& text) {
  SettingsArray<char> out;
  if (!serialiseSettingsText(text, &out)) return std::string();
  return std::string(out.data(), out.size());
}

std::string latin1ToUtf8(const char* bytes, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::size_t utf8ToLatin1(const char* bytes, std::size_t length, char* into) {
  std::size_t written = 0;
  auto push_back = [into, &written](char c) { into[written++] = c; };
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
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
      push_back('?');  // a continuation byte out of place, or a byte that begins nothing
      ++i;
      continue;
    }
    uint32_t code = lead & (0x3F >> needed);
    std::size_t taken = 1;
    while (taken <= needed && i + taken < length) {
      const unsigned char c = s[i + taken];
      const bool fits = taken == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) break;
      code = (code << 6) | (c & 0x3F);
      ++taken;
    }
    if (taken <= needed) {
      push_back('?');  // cut short: the bytes taken so far are one ill-formed subpart
    } else {
      push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    }
    i += taken;
  }
  return written;
}

std::string utf8ToLatin1(const char* bytes, std::size_t length) {
  std::string out(length, '\0');
  out.resize(utf8ToLatin1(bytes, length, &out[0]));
  return out;
}
