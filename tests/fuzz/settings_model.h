#pragma once
// What the settings format promises of a rewrite, written from its rules for
// the settings fuzz target: a file's items as plain strings, the effect of one
// write on them, and the bytes the store writes back.
#include <string>
#include <vector>

#include "settings/settings_text.h"

struct ModelItem {
  SettingsItemKind kind;
  std::string text;   // an entry's key, a comment's text, a group header's name
  std::string value;  // entries only: as stored
  bool operator==(const ModelItem& other) const {
    return kind == other.kind && text == other.text && value == other.value;
  }
};

std::vector<ModelItem> modelItems(const SettingsText& text);

// A write of `key` (ASCII, as passed) with a value already in the file's form
// (UTF-8 in a file with a mark): the first matching entry of the top section takes
// the key's spelling and the value; without one, a new entry goes in just
// before the first group header, or at the end.
void modelWrite(std::vector<ModelItem>* items, const std::string& key, const std::string& storedValue);

// The bytes a rewrite of these items gives: for a file with a mark, the mark
// and CR LF first, then "; text", "[name]" or "key = value" lines, each ended
// by CR LF; a UTF-16 file all of it in UTF-16 of its byte order.
std::string modelFile(const std::vector<ModelItem>& items, SettingsEncoding encoding);

// The characters of UTF-16 bytes (in the given order) as UTF-8, a surrogate
// without its other half and an odd last byte as U+FFFD; and back.
std::string modelUtf8FromUtf16(const std::string& bytes, SettingsEncoding order);
std::string modelUtf16FromUtf8(const std::string& utf8, SettingsEncoding order);

// The items as reading modelFile gives them back: a value loses its leading
// blanks, which the line format cannot tell from the blanks after "=".
std::vector<ModelItem> modelReread(std::vector<ModelItem> items);

// 8-bit text in the form a UTF-8 file stores it: each byte as U+0000 to U+00FF.
std::string utf8FromLatin1(const std::string& bytes);

std::string trimBlanks(const std::string& s);  // spaces and tabs, both ends

// Bytes as readable text for failure reports: printable ASCII as itself,
// everything else as \xNN.
std::string escaped(const std::string& bytes, std::size_t limit = 200);
