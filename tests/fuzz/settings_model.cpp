/*
 * Keeps a settings file as a plain list of items and works out from it the bytes a rewrite should
 * give. modelItems copies the parsed items into strings of their own, modelWrite edits that list
 * in place, modelFile turns it into bytes, and modelReread gives the list that parsing those bytes
 * should yield. For the marked encodings the text stays UTF-8 until modelFile's last step, which
 * converts it for UTF-16. The functions share no state, so each result depends on the arguments
 * alone.
 */
#include "tests/fuzz/settings_model.h"

#include <cstdint>
#include <cstdio>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Folds only A to Z, whatever the locale, so bytes above 0x7F must match exactly: "PORT" equals
// "port".
bool sameKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<ModelItem> modelItems(const SettingsText& text) {
  std::vector<ModelItem> out;
  for (const SettingsItem& item : settingsItems(text)) {
    // Comments and groups get an empty value, so operator== in effect compares them by kind and
    // text.
    out.push_back(ModelItem{item.kind, std::string(item.text),
                            item.kind == SettingsItemKind::Entry ? std::string(item.value) : std::string()});
  }
  return out;
}

void modelWrite(std::vector<ModelItem>* items, const std::string& key, const std::string& storedValue) {
  std::size_t i = 0;
  for (; i < items->size(); ++i) {
    ModelItem& item = (*items)[i];
    // Stopping here leaves i at the header, which is where a new entry goes. Keys inside groups
    // are never matched.
    if (item.kind == SettingsItemKind::Group) break;
    if (item.kind == SettingsItemKind::Entry && sameKey(item.text, key)) {
      item.text = key;
      item.value = storedValue;
      // Later duplicates of the key keep their old spelling and value.
      return;
    }
  }
  // With a comment followed by a group, i is 1 and the entry lands between them; in an empty list
  // it is 0, which is also the end.
  items->insert(items->begin() + static_cast<std::ptrdiff_t>(i), ModelItem{SettingsItemKind::Entry, key, storedValue});
}

std::string utf8FromLatin1(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // The lead byte carries the top two bits: 0xE9 becomes C3 A9, while 0xA9 becomes C2 A9.
      out.push_back(static_cast<char>(c < 0xC0 ? 0xC2 : 0xC3));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string trimBlanks(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && isBlank(s[begin])) ++begin;
  while (end > begin && isBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

std::string modelFile(const std::vector<ModelItem>& items, SettingsEncoding encoding) {
  std::string out = encoding == SettingsEncoding::EightBit ? "" : "\r\n";
  for (const ModelItem& item : items) {
    switch (item.kind) {
      case SettingsItemKind::Entry: out += item.text + " = " + item.value; break;
      case SettingsItemKind::Comment: out += "; " + item.text; break;
      case SettingsItemKind::Group: out += "[" + item.text + "]"; break;
    }
    out += "\r\n";
  }
  switch (encoding) {
    case SettingsEncoding::EightBit: return out;
    case SettingsEncoding::Utf8: return "\xEF\xBB\xBF" + out;
    // The mark is joined on after the conversion because it is already in the file's byte order.
    case SettingsEncoding::Utf16LE: return "\xFF\xFE" + modelUtf16FromUtf8(out, encoding);
    case SettingsEncoding::Utf16BE: return "\xFE\xFF" + modelUtf16FromUtf8(out, encoding);
  }
  return out;
}

namespace {

// UTF-8 of one code point, written out by its ranges.
std::string utf8Of(uint32_t c) {
  std::string out;
  if (c <= 0x7F) {
    out += static_cast<char>(c);
  } else if (c <= 0x7FF) {
    out += static_cast<char>(0xC0 + c / 64);
    out += static_cast<char>(0x80 + c % 64);
  } else if (c <= 0xFFFF) {
    // U+FFFD gives EF BF BD: 65533 / 4096 is 15, 65533 / 64 % 64 is 63 and 65533 % 64 is 61.
    out += static_cast<char>(0xE0 + c / 4096);
    out += static_cast<char>(0x80 + c / 64 % 64);
    out += static_cast<char>(0x80 + c % 64);
  } else {
    out += static_cast<char>(0xF0 + c / 262144);
    out += static_cast<char>(0x80 + c / 4096 % 64);
    out += static_cast<char>(0x80 + c / 64 % 64);
    out += static_cast<char>(0x80 + c % 64);
  }
  return out;
}

std::string unitBytes(uint32_t unit, SettingsEncoding order) {
  const char high = static_cast<char>(unit / 256), low = static_cast<char>(unit % 256);
  return order == SettingsEncoding::Utf16LE ? std::string{low, high} : std::string{high, low};
}

}  // namespace

std::string modelUtf8FromUtf16(const std::string& bytes, SettingsEncoding order) {
  std::vector<uint32_t> units;
  // An odd last byte forms no unit; it is answered for after the loop. Writing i + 1 avoids a wrap
  // on empty input.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint32_t a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(order == SettingsEncoding::Utf16LE ? a + 256 * b : 256 * a + b);
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    const bool high = u >= 0xD800 && u < 0xDC00;
    const bool low = u >= 0xDC00 && u < 0xE000;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 61 * 1024 + 512, which is U+1F600. The extra ++i then skips the
      // low half.
      out += utf8Of(0x10000 + (u - 0xD800) * 1024 + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      // Only the lone half is replaced; the unit after it is decoded on its own.
      out += utf8Of(high || low ? 0xFFFD : u);
    }
  }
  if (bytes.size() % 2 == 1) out += utf8Of(0xFFFD);
  return out;
}

// The model's UTF-8 is always well formed: it comes from UTF-16 as above, or
// from 8-bit text (utf8FromLatin1).
std::string modelUtf16FromUtf8(const std::string& utf8, SettingsEncoding order) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = c * 64 + (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (c < 0x10000) {
      out += unitBytes(c, order);
    } else {
      out += unitBytes(0xD800 + (c - 0x10000) / 1024, order);
      out += unitBytes(0xDC00 + (c - 0x10000) % 1024, order);
    }
  }
  return out;
}

std::vector<ModelItem> modelReread(std::vector<ModelItem> items) {
  for (ModelItem& item : items) {
    // Blanks at the end of a value stay.
    std::size_t blanks = 0;
    while (blanks < item.value.size() && isBlank(item.value[blanks])) ++blanks;
    item.value.erase(0, blanks);
  }
  return items;
}

std::string escaped(const std::string& bytes, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, so a literal \x41 in the input cannot be taken for an escaped
    // byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // The limit counts input bytes, not characters written: 250 bytes with a limit of 200 end in
  // "... (250 bytes)".
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}
