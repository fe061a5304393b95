#pragma once
// The text of wavedesk.ini in memory, without any file: parsing a whole file's
// bytes into items, looking keys up in the top section, setting or inserting a
// key, and writing the items back out as bytes.
//
// The file's bytes stay in one buffer and every item is a small record that
// points into it, so that even a very large file costs little more than its
// own size; text written later goes into a second buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings_array.h"

enum class SettingsItemKind : uint8_t { Entry, Comment, Group };

// One non-empty line, in eight bytes: where its key, comment text or group
// name begins, and for an entry the key's length. Everything else (the value,
// the length of a comment or name) follows from the bytes there and is worked
// out when it is needed: only a handful of keys is ever looked at.
//
// Offsets below `SettingsText::fileBytes.size()` point into the file's bytes,
// offsets from there on into `addedBytes`, where each written entry is held as
// its key, its value's length in four bytes, and the value.
struct SettingsItem {
  uint32_t offset;
  uint32_t keyLength : 30;  // entries only
  uint32_t kind : 2;        // a SettingsItemKind
};

// Every part of it can fail to grow when memory runs out; the operations
// below then say so and leave it as it was.
struct SettingsText {
  SettingsArray<char> fileBytes;   // the file as read, byte-order mark included
  SettingsArray<char> addedBytes;  // entries written since
  bool utf8 = false;               // the file began with EF BB BF
  SettingsArray<SettingsItem> items;  // in file order
};

inline SettingsItemKind settingsItemKind(const SettingsItem& item) { return static_cast<SettingsItemKind>(item.kind); }

// A run of bytes inside a SettingsText.
struct SettingsSpan {
  const char* data;
  std::size_t length;
};

// An entry's key, a comment's text or a group header's name.
SettingsSpan settingsItemText(const SettingsText& text, const SettingsItem& item);
// An entry's value as stored: leading blanks gone, trailing blanks kept.
SettingsSpan settingsItemValue(const SettingsText& text, const SettingsItem& item);

// The largest file the store takes: an item holds a key's length in 30 bits,
// and offsets into the added text must stay within 32 bits. A 32-bit program
// can rarely hold a single block this big anyway.
constexpr std::size_t kMaxSettingsFileBytes = (std::size_t{1} << 30) - 1;

// Takes over a whole file's bytes and splits them into items. False (and an
// empty text) when the file is larger than kMaxSettingsFileBytes or its items
// cannot be held in memory.
bool parseSettingsText(SettingsArray<char> bytes, SettingsText* text);
// The same from a copy of `bytes`.
bool parseSettingsText(const std::string& bytes, SettingsText* text);

// The first entry of the top section whose key matches `key` (ASCII letters
// without regard to case, every other byte exactly); in a UTF-8 file `key` is
// taken as 8-bit text and compared in its UTF-8 form. If found, `value` gets
// the entry's value without leading and trailing blanks, as 8-bit text.
// `valueHeld` turns false when the value was found but could not be held in
// memory (`value` is then empty).
bool lookupSetting(const SettingsText& text, const char* key, SettingsArray<char>* value, bool* valueHeld);
bool lookupSetting(const SettingsText& text, const char* key, std::string* value);

// Sets the value of the first matching top-section entry and gives it the key
// as passed; without a match, inserts a new entry at the end of the top section
// (the very first item when no item stands before the first group header).
// False, with the text unchanged, when the entry cannot be held in memory or
// would lie beyond what an item can point at.
bool assignSetting(SettingsText* text, const char* key, const std::string& value);

// The whole file as it is written back: CR LF line ends, "; " before comment
// texts, "[name]" headers, "key = value" entries; a UTF-8 file begins with
// EF BB BF CR LF. False when the memory for it cannot be had.
bool serialiseSettingsText(const SettingsText& text, SettingsArray<char>* out);
std::string serialiseSettingsText(const SettingsText& text);

// 8-bit text as UTF-8, each byte taken as the character U+0000 to U+00FF.
std::string latin1ToUtf8(const char* bytes, std::size_t length);

// UTF-8 as 8-bit text: U+0000 to U+00FF become that byte, any other character
// "?". Bytes that form no character become "?" too, one for each maximal
// subpart of an ill-formed sequence (the usual rule for replacement
// characters): a lead byte with the continuation bytes that may follow it,
// cut short, is one "?"; a byte that can begin nothing is one "?" by itself.
std::string utf8ToLatin1(const char* bytes, std::size_t length);
// The same into `into`, which has room for `length` bytes (the 8-bit text is
// never longer); returns the number of bytes written.
std::size_t utf8ToLatin1(const char* bytes, std::size_t length, char* into);
