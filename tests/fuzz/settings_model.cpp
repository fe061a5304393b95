#include "tests/fuzz/settings_model.h"

#include <cstdio>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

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
  out.reserve(text.items.size());
  for (const SettingsItem& item : text.items) {
    const SettingsSpan name = settingsItemText(text, item);
    ModelItem m{settingsItemKind(item), std::string(name.data, name.length), {}};
    if (m.kind == SettingsItemKind::Entry) {
      const SettingsSpan value = settingsItemValue(text, item);
      m.value.assign(value.data, value.length);
    }
    out.push_back(std::move(m));
  }
  return out;
}

void modelWrite(std::vector<ModelItem>* items, const std::string& key, const std::string& storedValue) {
  std::size_t i = 0;
  for (; i < items->size(); ++i) {
    ModelItem& item = (*items)[i];
    if (item.kind == SettingsItemKind::Group) break;
    if (item.kind == SettingsItemKind::Entry && sameKey(item.text, key)) {
      item.text = key;
      item.value = storedValue;
      return;
    }
  }
  items->insert(items->begin() + static_cast<std::ptrdiff_t>(i), ModelItem{SettingsItemKind::Entry, key, storedValue});
}

std::string utf8FromLatin1(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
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

std::string modelFile(const std::vector<ModelItem>& items, bool utf8) {
  std::string out = utf8 ? "\xEF\xBB\xBF\r\n" : "";
  for (const ModelItem& item : items) {
    switch (item.kind) {
      case SettingsItemKind::Entry: out += item.text + " = " + item.value; break;
      case SettingsItemKind::Comment: out += "; " + item.text; break;
      case SettingsItemKind::Group: out += "[" + item.text + "]"; break;
    }
    out += "\r\n";
  }
  return out;
}

std::vector<ModelItem> modelReread(std::vector<ModelItem> items) {
  for (ModelItem& item : items) {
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
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}
