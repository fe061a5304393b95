// The settings text layer on its own: bytes in, items, lookups, bytes out.
#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SettingsText parsed(const std::string& bytes) { return parseSettingsText(bytes); }

// Each item as one readable line: E<key>=<value>, C<text> or G<name>, every
// part in angle brackets so that blanks show.
std::vector<std::string> describe(const SettingsText& text) {
  std::vector<std::string> out;
  for (const SettingsItem& item : settingsItems(text)) {
    const std::string key(item.text);
    switch (item.kind) {
      case SettingsItemKind::Entry: {
        out.push_back("E<" + key + ">=<" + std::string(item.value) + ">");
        break;
      }
      case SettingsItemKind::Comment: out.push_back("C<" + key + ">"); break;
      case SettingsItemKind::Group: out.push_back("G<" + key + ">"); break;
    }
  }
  return out;
}

std::string lookedUp(const SettingsText& text, const char* key) {
  std::string value;
  return lookupSetting(text, key, &value) ? value : "<absent>";
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* line;
  const char* item;
};

TEST(SettingsTextParse, EachKindOfLineAsTheLineFormatSays) {
  const LineCase cases[] = {
      {"Cycle=10", "E<Cycle>=<10>"},
      {"  Cycle  =  10  ", "E<Cycle>=<10  >"},  // trailing blanks stay in the value
      {"\t Port\t=\tCOM2", "E<Port>=<COM2>"},
      {"hello", "E<hello>=<>"},
      {"hello   ", "E<hello>=<>"},
      {"# word", "E<# word>=<>"},
      {"#Cycle = 5", "E<#Cycle>=<5>"},
      {"key = a ; b # c", "E<key>=<a ; b # c>"},
      {"key = a=b", "E<key>=<a=b>"},
      {"key =", "E<key>=<>"},
      {"= v", "E<>=<v>"},
      {"in ner key = x", "E<in ner key>=<x>"},
      {";comment", "C<comment>"},
      {"; comment", "C<comment>"},
      {";  two spaces", "C< two spaces>"},
      {";", "C<>"},
      {"  ; indented  ", "C<indented  >"},
      {";;", "C<;>"},
      {"[Main]", "G<Main>"},
      {"[Main] trailing text", "G<Main>"},
      {"[a]b]", "G<a>"},
      {"[open", "G<open>"},
      {"[]", "G<>"},
      {"  [ spaced ]", "G< spaced >"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(describe(parsed(c.line)), Lines{c.item}) << c.line;
    EXPECT_EQ(describe(parsed(std::string(c.line) + "\r\n")), Lines{c.item}) << c.line << " with CR LF";
  }
}

TEST(SettingsTextParse, AnyRunOfLineBreaksIsOneBreakAndBlankLinesVanish) {
  const Lines expected{"E<a>=<1>", "C<note>", "E<hello>=<>", "E<b>=<2>"};
  const char* files[] = {
      "a = 1\r\n; note\r\nhello\r\nb = 2\r\n",
      "a = 1\n; note\nhello\nb = 2\n",
      "a = 1\r; note\rhello\rb = 2\r",
      "a = 1\r\n; note\nhello\rb = 2",
      "\r\n\r\n a = 1\n\n\r\r; note\r\n   \r\n\t\nhello\n\rb = 2\r\n\r\n",
      "a = 1\n; note\nhello\nb = 2\n \t ",  // last line only blanks, no break
  };
  for (const char* file : files) EXPECT_EQ(describe(parsed(file)), expected) << file;
}

TEST(SettingsTextParse, FilesWithoutItems) {
  const char* files[] = {"", "\r\n", "   ", " \t\r\n\n  \r"};
  for (const char* file : files) {
    const SettingsText text = parsed(file);
    EXPECT_TRUE(settingsItems(text).empty()) << file;
    EXPECT_EQ(text.encoding, SettingsEncoding::EightBit);
  }
}

TEST(SettingsTextParse, ByteOrderMarkMakesUtf8AndIsNoPartOfTheFirstLine) {
  const SettingsText marked = parsed("\xEF\xBB\xBFPort = COM3\r\n");
  EXPECT_EQ(marked.encoding, SettingsEncoding::Utf8);
  EXPECT_EQ(describe(marked), Lines{"E<Port>=<COM3>"});

  EXPECT_EQ(parsed("\xEF\xBB\xBF").encoding, SettingsEncoding::Utf8);
  EXPECT_TRUE(settingsItems(parsed("\xEF\xBB\xBF")).empty());

  // Only the full three bytes at the very start count.
  const SettingsText partial = parsed("\xEF\xBBPort = COM3");
  EXPECT_EQ(partial.encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(describe(partial), Lines{"E<\xEF\xBBPort>=<COM3>"});
  EXPECT_EQ(parsed(" \xEF\xBB\xBFPort = 1").encoding, SettingsEncoding::EightBit);
}

TEST(SettingsTextLookup, KeysMatchWithAsciiLettersOfEitherCaseOnly) {
  const SettingsText text = parsed(
      "PORT = COM2\r\ncurfreq1 = 1500\r\nmy key = spaced\r\nK@ = at\r\nK\xC9 = e-acute\r\n");
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"Port", "COM2"},      {"port", "COM2"},       {"CurFreq1", "1500"},
      {"MY KEY", "spaced"},  {"mykey", "<absent>"},  {"Port ", "<absent>"},
      {"Por", "<absent>"},   {"k@", "at"},           {"k`", "<absent>"},  // @ and ` differ by 32 but are not letters
      {"k\xC9", "e-acute"},  {"k\xE9", "<absent>"},  // only A to Z fold
  };
  for (const Case& c : cases) EXPECT_EQ(lookedUp(text, c.key), c.value) << c.key;
}

TEST(SettingsTextLookup, FirstEntryOfTheTopSectionWinsAndValuesAreTrimmed) {
  const SettingsText text = parsed(
      "; Cycle = 99\r\n"
      "CurFreq1 = 100\r\n"
      "curfreq1 = 200\r\n"
      "Cycle =   10 \t \r\n"
      "Empty =\r\n"
      "Blank =   \t\r\n"
      "[Main]\r\n"
      "Port = COM7\r\n");
  EXPECT_EQ(lookedUp(text, "CurFreq1"), "100");
  EXPECT_EQ(lookedUp(text, "Cycle"), "10");
  EXPECT_EQ(lookedUp(text, "Empty"), "");
  EXPECT_EQ(lookedUp(text, "Blank"), "");
  EXPECT_EQ(lookedUp(text, "Port"), "<absent>");  // below a group header
  EXPECT_EQ(lookedUp(text, "; Cycle"), "<absent>");  // comments are no entries
  EXPECT_EQ(lookedUp(text, "Main"), "<absent>");
}

TEST(SettingsTextLookup, LineEndsAndSpacingDoNotChangeTheValues) {
  const char* files[] = {
      "Port = COM2\r\nCycle = 5\r\nhello\r\nForm2 = 3\r\n",
      "Port = COM2\nCycle = 5\nhello\nForm2 = 3\n",
      "Port = COM2\rCycle = 5\rhello\rForm2 = 3\r",
      "  Port=COM2\r\n\r\n\tCycle  =  5  \r\nhello\n\n\rForm2\t=\t3 \t",
  };
  for (const char* file : files) {
    const SettingsText text = parsed(file);
    EXPECT_EQ(lookedUp(text, "Port"), "COM2") << file;
    EXPECT_EQ(lookedUp(text, "Cycle"), "5") << file;
    EXPECT_EQ(lookedUp(text, "Form2"), "3") << file;
    EXPECT_EQ(lookedUp(text, "BaudRate"), "<absent>") << file;
  }
}

TEST(SettingsTextLookup, GroupHeaderFirstHidesEveryKey) {
  const SettingsText text = parsed("[Main]\r\nPort = COM5\r\nBaudRate = 1200\r\n");
  EXPECT_EQ(lookedUp(text, "Port"), "<absent>");
  EXPECT_EQ(lookedUp(text, "BaudRate"), "<absent>");
}

TEST(SettingsTextAssign, ReplacesTheFirstMatchAndTakesTheKeyAsPassed) {
  SettingsText text = parsed("curfreq1 = 1500\r\nCURFREQ1 = 2500\r\nForm1 = 2\r\n");
  assignSetting(&text, "CurFreq1", "1750");
  EXPECT_EQ(describe(text), (Lines{"E<CurFreq1>=<1750>", "E<CURFREQ1>=<2500>", "E<Form1>=<2>"}));
  EXPECT_EQ(lookedUp(text, "CurFreq1"), "1750");
}

TEST(SettingsTextAssign, WrittenValueIsKeptAsPassed) {
  SettingsText text = parsed("Key = old\r\n");
  assignSetting(&text, "Key", " 5 \t");
  assignSetting(&text, "Other", "");
  EXPECT_EQ(lookedUp(text, "Key"), "5");  // reads are trimmed
  EXPECT_EQ(lookedUp(text, "Other"), "");
  EXPECT_EQ(serialiseSettingsText(text), "Key =  5 \t\r\nOther = \r\n");
}

// Which entry a key names, read and written: the first one of the top
// section, whatever the case of its letters, never one below a group header.
// A write replaces that entry's value and key; a key with no such entry is
// added at the end of the top section, above the first header.
struct KeyValue {
  const char* key;
  const char* value;  // "<absent>": no entry
};

struct ReadWriteCase {
  const char* file;
  std::vector<KeyValue> reads;
  std::vector<KeyValue> writes;
  const char* written;
};

TEST(SettingsTextAssign, ReadsAndWritesNameTheFirstEntryOfTheTopSection) {
  const ReadWriteCase cases[] = {
      {"; top\r\ncurfreq1 = 100\r\nCurFreq1 = 200\r\n[Main]\r\nForm1 = 3\r\n",
       {{"CurFreq1", "100"}, {"Form1", "<absent>"}},
       {{"CurFreq1", "150"}, {"Form1", "2"}},
       "; top\r\nCurFreq1 = 150\r\nCurFreq1 = 200\r\nForm1 = 2\r\n[Main]\r\nForm1 = 3\r\n"},
      {"[Main]\r\nPort = COM5\r\nBaudRate = 1200\r\nCurFreq1 = 42\r\n",
       {{"Port", "<absent>"}, {"BaudRate", "<absent>"}, {"CurFreq1", "<absent>"}},
       {{"CurFreq1", "1500"}},
       "CurFreq1 = 1500\r\n[Main]\r\nPort = COM5\r\nBaudRate = 1200\r\nCurFreq1 = 42\r\n"},
      {"CurFreq1 = 1100\r\nCurFreq1 = 2200\r\n", {{"CurFreq1", "1100"}}, {{"CurFreq1", "3300"}},
       "CurFreq1 = 3300\r\nCurFreq1 = 2200\r\n"},
      {"curfreq1 = 1234\r\n", {{"CurFreq1", "1234"}}, {{"CurFreq1", "1500"}}, "CurFreq1 = 1500\r\n"},
  };
  for (const ReadWriteCase& c : cases) {
    SettingsText text = parsed(c.file);
    for (const KeyValue& read : c.reads) EXPECT_EQ(lookedUp(text, read.key), read.value) << c.file << read.key;
    for (const KeyValue& write : c.writes) assignSetting(&text, write.key, write.value);
    EXPECT_EQ(serialiseSettingsText(text), c.written) << c.file;
  }
}

struct InsertCase {
  const char* file;
  Lines items;
};

TEST(SettingsTextAssign, NewKeyGoesToTheEndOfTheTopSection) {
  const InsertCase cases[] = {
      {"", {"E<CurFreq1>=<5>", "E<Form1>=<1>"}},
      {"a = 1\r\n; note\r\n", {"E<a>=<1>", "C<note>", "E<CurFreq1>=<5>", "E<Form1>=<1>"}},
      {"a = 1\r\n; note\r\n[Main]\r\nCurFreq1 = 9\r\n",
       {"E<a>=<1>", "C<note>", "E<CurFreq1>=<5>", "E<Form1>=<1>", "G<Main>", "E<CurFreq1>=<9>"}},
      {"[Main]\r\nCurFreq1 = 9\r\n", {"E<CurFreq1>=<5>", "E<Form1>=<1>", "G<Main>", "E<CurFreq1>=<9>"}},
      {"[A]\r\n[B]\r\n", {"E<CurFreq1>=<5>", "E<Form1>=<1>", "G<A>", "G<B>"}},
  };
  for (const InsertCase& c : cases) {
    SettingsText text = parsed(c.file);
    assignSetting(&text, "CurFreq1", "5");
    assignSetting(&text, "Form1", "1");
    EXPECT_EQ(describe(text), c.items) << c.file;
  }
}

TEST(SettingsTextSerialise, RewriteTidiesTheFile) {
  struct Case {
    const char* file;
    const char* written;
  } cases[] = {
      {"Cycle=10", "Cycle = 10\r\n"},
      {"  Cycle  =  10  \n", "Cycle = 10  \r\n"},
      {"hello\nnext = 1", "hello = \r\nnext = 1\r\n"},
      {"hello\rnext = 1", "hello = \r\nnext = 1\r\n"},
      {"# word\r\n", "# word = \r\n"},
      {";no space\r\n", "; no space\r\n"},
      {";  two\r\n", ";  two\r\n"},
      {";\r\n", "; \r\n"},
      {"[Main] trailing\r\n", "[Main]\r\n"},
      {"[open\r\n", "[open]\r\n"},
      {"\r\n\r\na = 1\r\n\r\n   \r\n[G]\r\n\r\nb = 2", "a = 1\r\n[G]\r\nb = 2\r\n"},
      {"", ""},
      {"\r\n \t", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(serialiseSettingsText(parsed(c.file)), c.written) << c.file;
}

TEST(SettingsTextSerialise, WrittenTextReadsBackTheSame) {
  const char* file = "  a=1\r;x\n[G] y\r\n\r\nb  = 2 \r\n# c\r\n";
  const std::string once = serialiseSettingsText(parsed(file));
  EXPECT_EQ(serialiseSettingsText(parsed(once)), once);
  EXPECT_EQ(describe(parsed(once)), describe(parsed(file)));
}

TEST(SettingsTextUtf8, MarkedFileIsWrittenBackWithMarkAndEmptyLine) {
  EXPECT_EQ(serialiseSettingsText(parsed("\xEF\xBB\xBF")), "\xEF\xBB\xBF\r\n");
  EXPECT_EQ(serialiseSettingsText(parsed("\xEF\xBB\xBF\r\nPort = COM1")), "\xEF\xBB\xBF\r\nPort = COM1\r\n");
  // Text already in the file is written back as it was found.
  EXPECT_EQ(serialiseSettingsText(parsed("\xEF\xBB\xBF; \xD0\x96\r\nK = \xE2\x82\xAC\xFF")),
            "\xEF\xBB\xBF\r\n; \xD0\x96\r\nK = \xE2\x82\xAC\xFF\r\n");
}

TEST(SettingsTextUtf8, ValuesReadAsEightBitText) {
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {
      {"COM1", "COM1"},
      {"caf\xC3\xA9", "caf\xE9"},          // U+00E9
      {"\xC2\x80\xC3\xBF", "\x80\xFF"},    // the ends of the 8-bit range
      {"\xD0\x96uk", "?uk"},               // U+0416, beyond 8 bits
      {"\xE2\x82\xAC", "?"},               // U+20AC
      {"\xF0\x9F\x98\x80!", "?!"},         // U+1F600
      // Bytes that form no character: one "?" per maximal ill-formed subpart.
      {"a\xFF" "b", "a?b"},
      {"\x80\x80", "??"},                  // continuation bytes alone
      {"\xC0\xAF", "??"},                  // overlong form: C0 begins nothing
      {"\xE0\x80\x80", "???"},             // overlong three-byte form
      {"\xED\xA0\x80", "???"},             // a surrogate
      {"\xF4\x90\x80\x80", "????"},        // above U+10FFFF
      {"\xF5\x80", "??"},
      {"x\xC3", "x?"},                     // cut short by the end of the value
      {"\xE2\x82" "A", "?A"},              // cut short by a non-continuation byte
      {"\xF0\x9F\x98" "A", "?A"},
      {"\xE2\x82\xC3\xA9", "?\xE9"},
  };
  for (const Case& c : cases) {
    const SettingsText text = parsed(std::string("\xEF\xBB\xBFKey = ") + c.stored + "\r\n");
    EXPECT_EQ(lookedUp(text, "Key"), c.read) << c.stored;
  }
}

TEST(SettingsTextUtf8, KeysAndWrittenValuesTakeUtf8Form) {
  SettingsText text = parsed("\xEF\xBB\xBFK\xC3\xA9y = old\r\n");
  EXPECT_EQ(lookedUp(text, "K\xE9y"), "old");
  EXPECT_EQ(lookedUp(text, "K\xC3\xA9y"), "<absent>");  // the wanted key is 8-bit text

  assignSetting(&text, "K\xE9y", "\xE9t\xE9");
  assignSetting(&text, "New\xFF", "1");
  EXPECT_EQ(lookedUp(text, "K\xE9y"), "\xE9t\xE9");
  EXPECT_EQ(serialiseSettingsText(text), "\xEF\xBB\xBF\r\nK\xC3\xA9y = \xC3\xA9t\xC3\xA9\r\nNew\xC3\xBF = 1\r\n");
}

TEST(SettingsTextUtf8, EightBitFileTakesBytesAsTheyStand) {
  SettingsText text = parsed("K\xE9y = \xD0\x96\xFF\r\n");
  EXPECT_EQ(lookedUp(text, "K\xE9y"), "\xD0\x96\xFF");
  assignSetting(&text, "K\xE9y", "\xE9");
  EXPECT_EQ(serialiseSettingsText(text), "K\xE9y = \xE9\r\n");
}

TEST(SettingsTextUtf8, ConversionsOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = latin1ToUtf8(all);
  EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
  EXPECT_EQ(utf8ToLatin1(utf8), all);
}

// Files as Notepad saves them as "Unicode" (FF FE, then UTF-16 little
// endian) and "Unicode big endian" (FE FF, big endian), with CR LF line ends.
std::string unicodeFile(SettingsEncoding order, std::u16string_view text) {
  std::string out = order == SettingsEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += order == SettingsEncoding::Utf16LE ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

const SettingsEncoding kUtf16Orders[] = {SettingsEncoding::Utf16LE, SettingsEncoding::Utf16BE};

const char16_t kNotepadFile[] =
    u"; Настройки панели\r\n"
    u"Port = COM2\r\n"
    u"curfreq1=1500\r\n"
    u"\r\n"
    u"  ; Частота второго канала\r\n"
    u"CurFreq2 =   2500  \r\n"
    u"Имя = Генератор\r\n"
    u"[Другое]\r\n"
    u"Form1 = 3\r\n";

TEST(SettingsTextUtf16, NotepadFileIsReadByTheSameRulesAsUtf8) {
  for (SettingsEncoding order : kUtf16Orders) {
    const SettingsText text = parsed(unicodeFile(order, kNotepadFile));
    EXPECT_EQ(text.encoding, order);
    EXPECT_EQ(describe(text), (Lines{"C<Настройки панели>", "E<Port>=<COM2>", "E<curfreq1>=<1500>",
                                     "C<Частота второго канала>", "E<CurFreq2>=<2500  >",
                                     "E<Имя>=<Генератор>", "G<Другое>", "E<Form1>=<3>"}));
    EXPECT_EQ(lookedUp(text, "Port"), "COM2");
    EXPECT_EQ(lookedUp(text, "CurFreq1"), "1500");
    EXPECT_EQ(lookedUp(text, "CurFreq2"), "2500");
    EXPECT_EQ(lookedUp(text, "Form1"), "<absent>");  // below the group header
    EXPECT_EQ(lookedUp(text, "\xC8\xEC\xFF"), "<absent>");  // Cyrillic keys are beyond 8 bits: no 8-bit key names them
  }
}

TEST(SettingsTextUtf16, RewriteIsUtf16InTheFilesOrderWithEveryCharacterOfUntouchedLines) {
  for (SettingsEncoding order : kUtf16Orders) {
    SettingsText text = parsed(unicodeFile(order, kNotepadFile));
    assignSetting(&text, "CurFreq1", "1750");
    assignSetting(&text, "Form2", "4");
    EXPECT_EQ(serialiseSettingsText(text), unicodeFile(order,
                                                       u"\r\n"
                                                       u"; Настройки панели\r\n"
                                                       u"Port = COM2\r\n"
                                                       u"CurFreq1 = 1750\r\n"
                                                       u"; Частота второго канала\r\n"
                                                       u"CurFreq2 = 2500  \r\n"
                                                       u"Имя = Генератор\r\n"
                                                       u"Form2 = 4\r\n"
                                                       u"[Другое]\r\n"
                                                       u"Form1 = 3\r\n"));
    EXPECT_EQ(lookedUp(parsed(serialiseSettingsText(text)), "CurFreq1"), "1750");
  }
}

TEST(SettingsTextUtf16, MarkAloneAndEmptyFiles) {
  for (SettingsEncoding order : kUtf16Orders) {
    const std::string mark = unicodeFile(order, u"");
    EXPECT_EQ(parsed(mark).encoding, order);
    EXPECT_TRUE(settingsItems(parsed(mark)).empty());
    EXPECT_EQ(serialiseSettingsText(parsed(mark)), unicodeFile(order, u"\r\n"));
    SettingsText text = parsed(unicodeFile(order, u"\r\n  \r\n"));
    assignSetting(&text, "CurFreq1", "5");
    EXPECT_EQ(serialiseSettingsText(text), unicodeFile(order, u"\r\nCurFreq1 = 5\r\n"));
  }
  // Only the two bytes at the very start make a mark.
  EXPECT_EQ(parsed("\xFF").encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(parsed("\xFE").encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(parsed("\xFF\xFF\xFE").encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(parsed(" \xFF\xFEPort = 1").encoding, SettingsEncoding::EightBit);
  EXPECT_EQ(parsed("\xFE\xFEPort = 1").encoding, SettingsEncoding::EightBit);
}

TEST(SettingsTextUtf16, ValuesReadAsEightBitText) {
  struct Case {
    std::u16string stored;
    std::string read;
  } cases[] = {
      {u"COM1", "COM1"},
      {u"caf\u00E9", "caf\xE9"},
      {u"\u0080\u00FF", "\x80\xFF"},           // the ends of the 8-bit range
      {u"\u0100", "?"},
      {u"\u0416uk", "?uk"},                    // Ж
      {u"\u20AC", "?"},
      {u"\U0001F600!", "?!"},                  // a surrogate pair is one character
      {std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b"},  // a high surrogate alone
      {std::u16string(u"a") + char16_t(0xDE00) + u"b", "a?b"},  // a low surrogate alone
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "??"},  // the wrong way round
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "??"},
      {std::u16string(1, char16_t(0xD83D)), "?"},  // alone at the end of the value
      {std::u16string(u"a") + char16_t(0) + u"b", std::string("a\0b", 3)},
  };
  for (SettingsEncoding order : kUtf16Orders) {
    for (const Case& c : cases) {
      const SettingsText text = parsed(unicodeFile(order, u"Key = " + c.stored + u"\r\nNext = 1\r\n"));
      EXPECT_EQ(lookedUp(text, "Key"), c.read) << static_cast<int>(order) << " " << ::testing::PrintToString(c.read);
      EXPECT_EQ(lookedUp(text, "Next"), "1");
    }
  }
}

TEST(SettingsTextUtf16, KeysAreComparedAndValuesWrittenAsCharactersOfTheirByte) {
  for (SettingsEncoding order : kUtf16Orders) {
    SettingsText text = parsed(unicodeFile(order, u"K\u00E9y = old\r\nPORT = COM3\r\n"));
    EXPECT_EQ(lookedUp(text, "K\xE9y"), "old");
    EXPECT_EQ(lookedUp(text, "Port"), "COM3");
    EXPECT_EQ(lookedUp(text, "K\xC3\xA9y"), "<absent>");  // the wanted key is 8-bit text
    assignSetting(&text, "K\xE9y", "\xE9t\xE9");
    assignSetting(&text, "New\xFF", "1");
    EXPECT_EQ(lookedUp(text, "K\xE9y"), "\xE9t\xE9");
    EXPECT_EQ(serialiseSettingsText(text),
              unicodeFile(order, u"\r\nK\u00E9y = \u00E9t\u00E9\r\nPORT = COM3\r\nNew\u00FF = 1\r\n"));
  }
}

// A surrogate without its other half, and a byte left over at the end of a
// file of odd length, are each read as U+FFFD: a value gives "?" for it, and a
// rewrite writes U+FFFD in its place. The line keeps its place and every other
// character.
TEST(SettingsTextUtf16, LoneSurrogatesAndAnOddLastByteBecomeReplacementCharacters) {
  const std::u16string withLone = std::u16string(u"; a") + char16_t(0xD800) + u"b\r\nCurFreq1 = 15";
  const std::u16string rewritten = u"\r\n; a\uFFFDb\r\nCurFreq1 = 15\uFFFD\r\nForm1 = 2\r\n";
  for (SettingsEncoding order : kUtf16Orders) {
    SettingsText text = parsed(unicodeFile(order, withLone) + "7");
    EXPECT_EQ(describe(text), (Lines{"C<a\uFFFDb>", "E<CurFreq1>=<15\uFFFD>"}));
    EXPECT_EQ(lookedUp(text, "CurFreq1"), "15?");
    assignSetting(&text, "Form1", "2");
    EXPECT_EQ(serialiseSettingsText(text), unicodeFile(order, rewritten));

    // The odd byte alone after the last line break: a line of its own.
    const SettingsText alone = parsed(unicodeFile(order, u"Port = COM2\r\n") + "\x0D");
    EXPECT_EQ(describe(alone), (Lines{"E<Port>=<COM2>", "E<\uFFFD>=<>"}));
  }
}

TEST(SettingsTextUtf16, ConversionsOfEveryCharacter) {
  std::u16string all;
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    if (unit < 0xD800 || unit > 0xDFFF) all.push_back(static_cast<char16_t>(unit));
  }
  all += u"\U00010000\U0001F600\U0010FFFF";
  for (SettingsEncoding order : kUtf16Orders) {
    const std::string bytes = unicodeFile(order, all).substr(2);
    const std::string utf8 = utf16ToUtf8(bytes, order);
    EXPECT_EQ(utf8ToUtf16(utf8, order), bytes);
    // As 8-bit text: the first 256 characters are their own byte, every other one "?".
    const std::string eightBit = utf8ToLatin1(utf8);
    ASSERT_EQ(eightBit.size(), all.size() - 3);  // the three pairs are a character each
    for (std::size_t i = 0; i < eightBit.size(); ++i) {
      ASSERT_EQ(eightBit[i], i < 256 ? static_cast<char>(i) : '?') << i;
    }
  }
  // Ж and U+1F600 (a surrogate pair), byte by byte.
  EXPECT_EQ(utf16ToUtf8(std::string("\x16\x04\x3D\xD8\x00\xDE", 6), SettingsEncoding::Utf16LE), "\xD0\x96\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16ToUtf8(std::string("\x04\x16\xD8\x3D\xDE\x00", 6), SettingsEncoding::Utf16BE), "\xD0\x96\xF0\x9F\x98\x80");
}

TEST(SettingsTextParse, LargeFileKeepsEveryLine) {
  // Many lines make the item list grow past its first guess several times.
  std::string file;
  for (int i = 0; i < 50000; ++i) {
    file += (i % 3 == 0) ? "; comment " : "key";
    file += std::to_string(i);
    file += (i % 7 == 0) ? "\n" : " = v\r\n";
  }
  file += "Wanted = yes";
  const SettingsText text = parsed(file);
  EXPECT_EQ(settingsItems(text).size(), 50001u);
  EXPECT_EQ(lookedUp(text, "wanted"), "yes");
  EXPECT_EQ(lookedUp(text, "key49999"), "v");
}

}  // namespace

namespace {

// Files made of the bytes that matter to the line format, plus bytes that
// are not UTF-8: whatever they hold, parsing and reading end, and a written
// file reads back as the same items.
TEST(SettingsTextParse, AnyBytesParseAndRewriteStably) {
  const char alphabet[] = {'a', 'K', ' ', '\t', '\r', '\n', '=', ';', '[', ']', '#', '\0', '\x80', '\xC3', '\xE2', '\xFF'};
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 3000; ++round) {
    const char* const marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "", "", ""};
    std::string file = marks[round % 6];
    const unsigned length = next() % 48;
    for (unsigned i = 0; i < length; ++i) file.push_back(alphabet[next() % sizeof alphabet]);

    SettingsText text = parsed(file);
    const std::string once = serialiseSettingsText(text);
    const SettingsText again = parsed(once);
    ASSERT_EQ(describe(again), describe(text)) << ::testing::PrintToString(file);
    ASSERT_EQ(serialiseSettingsText(again), once) << ::testing::PrintToString(file);

    std::string value;
    lookupSetting(text, "a", &value);
    lookupSetting(text, "K\xC3", &value);
    assignSetting(&text, "a", file);
    EXPECT_TRUE(lookupSetting(text, "a", &value));
    EXPECT_LE(value.size(), file.size());
  }
}

}  // namespace
