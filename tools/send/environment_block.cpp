#include "tools/send/environment_block.h"

#include <algorithm>

#include "settings/settings_encoding.h"

namespace {

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// A variable's name: up to its first "=" after the first character (a drive's
// entry begins with one).
std::u16string_view nameOf(std::u16string_view entry) {
  const std::size_t equals = entry.find(u'=', 1);
  return entry.substr(0, equals);
}

// Names compared as Windows sorts them, with the letters a to z as capitals
// (the tools' own names are plain ASCII).
int compareNames(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::u16string environmentBlockWith(std::u16string_view inherited,
                                    const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::u16string_view> entries;
  for (std::size_t pos = 0; pos < inherited.size();) {
    const std::size_t end = std::min(inherited.find(u'\0', pos), inherited.size());
    if (end == pos) break;  // the block's closing zero
    entries.push_back(inherited.substr(pos, end - pos));
    pos = end + 1;
  }
  std::vector<std::u16string> added;
  for (const auto& variable : set) added.push_back(utf8ToUtf16Units(variable.first + "=" + variable.second));
  for (const std::u16string& entry : added) {
    const std::u16string_view name = nameOf(entry);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [name](std::u16string_view e) { return compareNames(nameOf(e), name) == 0; }),
                  entries.end());
    // Before the first variable whose name sorts after it; the drives' entries
    // ("=C:") stay in front.
    const auto place = std::find_if(entries.begin(), entries.end(), [name](std::u16string_view e) {
      return e[0] != u'=' && compareNames(nameOf(e), name) > 0;
    });
    entries.insert(place, entry);
  }
  std::u16string block;
  for (std::u16string_view entry : entries) {
    block.append(entry);
    block.push_back(u'\0');
  }
  if (entries.empty()) block.push_back(u'\0');  // an empty block is two zeros
  block.push_back(u'\0');
  return block;
}
