// The text conversions the tools use besides wavedesk.ini: Windows' wide
// text (UTF-16 code units) to UTF-8 and back, and a whole file's text by its
// byte-order mark, as Notepad and Excel save it.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_encoding.h"

namespace {

TEST(SettingsEncodingUnits, WideTextBecomesUtf8AndBack) {
  struct Case {
    std::u16string units;
    std::string utf8;
  } const cases[] = {
      {u"", ""},
      {u"C:\\lab\\wavedesk.ini", "C:\\lab\\wavedesk.ini"},
      {u"C:\\Users\\Иван\\Лаборатория", u8"C:\\Users\\Иван\\Лаборатория"},
      {u"\u00E9\u20AC\uFFFD", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character of four bytes
      {std::u16string(1, char16_t(0)), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16UnitsToUtf8(c.units), c.utf8);
    EXPECT_EQ(utf8ToUtf16Units(c.utf8), c.units) << c.utf8;
  }
}

TEST(SettingsEncodingUnits, WhatFormsNoCharacterBecomesTheReplacementCharacter) {
  // A file name on Windows may hold a surrogate without its other half.
  EXPECT_EQ(utf16UnitsToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16UnitsToUtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf16UnitsToUtf8(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD");
  // Bytes that are no UTF-8 (Windows-1251 text, a cut sequence): one U+FFFD
  // for each maximal ill-formed part.
  EXPECT_EQ(utf8ToUtf16Units("\xCF\xF0\xE8"), u"\uFFFD\uFFFD\uFFFD");   // "При" in Windows-1251
  EXPECT_EQ(utf8ToUtf16Units("a\xE2\x82"), u"a\uFFFD");
  EXPECT_EQ(utf8ToUtf16Units("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate written as UTF-8
}

TEST(SettingsEncodingMarks, AFilesTextIsReadByItsMark) {
  struct Case {
    const char* name;
    std::string file;
    SettingsEncoding encoding;
    std::size_t mark;
    std::string text;
  } const cases[] = {
      {"plain", "1000\r\n", SettingsEncoding::EightBit, 0, "1000\r\n"},
      {"utf-8 mark", "\xEF\xBB\xBF" "1000\r\n", SettingsEncoding::Utf8, 3, "1000\r\n"},
      {"utf-16 le", std::string("\xFF\xFE" "1\0" "k\0" "\r\0\n\0", 10), SettingsEncoding::Utf16LE, 2, "1k\r\n"},
      {"utf-16 be", std::string("\xFE\xFF\0" "1\0" "k\x04\x16", 8), SettingsEncoding::Utf16BE, 2, "1k\xD0\x96"},
      {"odd length", std::string("\xFF\xFE" "1\0" "2", 5), SettingsEncoding::Utf16LE, 2, "1\xEF\xBF\xBD"},
      {"mark alone", "\xEF\xBB\xBF", SettingsEncoding::Utf8, 3, ""},
      {"part of a mark", "\xEF\xBB" "1", SettingsEncoding::EightBit, 0, "\xEF\xBB" "1"},
      {"mark not first", " \xFF\xFE", SettingsEncoding::EightBit, 0, " \xFF\xFE"},
      {"empty", "", SettingsEncoding::EightBit, 0, ""},
  };
  for (const Case& c : cases) {
    std::size_t mark = 99;
    EXPECT_EQ(encodingByMark(c.file, &mark), c.encoding) << c.name;
    EXPECT_EQ(mark, c.mark) << c.name;
    EXPECT_EQ(fileTextAsUtf8(c.file), c.text) << c.name;
  }
}

}  // namespace
