#pragma once
// The text of wavedesk.ini in memory, without any file: a whole file's bytes
// split into lines, keys looked up in the top section, keys set or added, and
// the items written back out as bytes.
//
// The file's lines stay where they are in the bytes read, each known by its
// place; an entry the program writes owns its key and value, and a second
// write of the same key replaces them, so the memory held follows the content
// however often keys are written.
//
// Memory comes from the standard containers: when it runs out, std::bad_alloc
// leaves these operations, and the text they were given is as it was.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_encoding.h"

enum class SettingsItemKind { Entry, Comment, Group };

// A non-empty line: where it stands in the text, from its first character
// after the leading blanks to its line break or the end of the text.
struct SettingsLine {
  std::size_t begin;
  std::size_t end;
};

// An entry as the program wrote it, in the file's form (UTF-8 in a file with
// a mark): the key as passed, and the value.
struct SettingsWrite {
  std::string key;
  std::string value;
};

struct SettingsText {
  SettingsEncoding encoding = SettingsEncoding::EightBit;
  std::string fileBytes;  // the file as read, mark included
  // A UTF-16 file's text as UTF-8, without the mark; the lines of such a file
  // stand here, those of any other file in fileBytes.
  std::string utf16Text;
  std::vector<SettingsLine> lines;  // in file order
  std::size_t topSectionEnd = 0;    // the first group header's line, or lines.size()
  // The program's writes: to an entry of the top section, by its line; and
  // entries the top section lacked, to go at its end in the order first written.
  std::map<std::size_t, SettingsWrite> replaced;
  std::vector<SettingsWrite> added;
};

// An item as it is written back: an entry's key, a comment's text or a group
// header's name, and an entry's value as stored (leading blanks gone, trailing
// blanks kept, for an entry read from the file).
struct SettingsItem {
  SettingsItemKind kind;
  std::string_view text;
  std::string_view value;
};

// Takes over a whole file's bytes and splits them into lines.
SettingsText parseSettingsText(std::string bytes);

// Every item in file order, the program's writes in their places.
void forEachSettingsItem(const SettingsText& text, const std::function<void(const SettingsItem&)>& visit);
std::vector<SettingsItem> settingsItems(const SettingsText& text);

// The first entry of the top section whose key matches `key` (ASCII letters
// without regard to case, every other byte exactly); in a file with a mark
// `key` is taken as 8-bit text and compared in its UTF-8 form. If found,
// `value` gets the entry's value without leading and trailing blanks, as
// 8-bit text.
bool lookupSetting(const SettingsText& text, const char* key, std::string* value);

// Sets the value of the first matching top-section entry and gives it the key
// as passed; without a match, adds a new entry at the end of the top section
// (the very first item when no item stands before the first group header).
void assignSetting(SettingsText* text, const char* key, const std::string& value);

// The whole file as it is written back: CR LF line ends, "; " before comment
// texts, "[name]" headers, "key = value" entries; a file with a mark begins
// with the mark and CR LF, and a UTF-16 file is UTF-16 throughout, in its own
// byte order.
std::string serialiseSettingsText(const SettingsText& text);
