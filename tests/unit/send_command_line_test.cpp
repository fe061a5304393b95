// What the Windows build of the sender takes from the system in UTF-16: the
// words of its command line by the C runtime's rules, and the environment
// block it starts --exec's command with; and the note it shows on a console
// of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/send/command_line_words.h"
#include "tools/send/console_alone_note.h"
#include "tools/send/environment_block.h"

namespace {

using Words = std::vector<std::string>;

// The examples of Microsoft's "Parsing C command-line arguments", after a
// program name, and the rules' edges.
TEST(CommandLineWords, TheCRuntimesRules) {
  struct Case {
    std::u16string line;
    Words words;
  } const cases[] = {
      {uR"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
      {uR"(p "ab\"c" "\\" d)", {"p", "ab\"c", "\\", "d"}},
      {uR"(p a\\\b d"e f"g h)", {"p", "a\\\\\\b", "de fg", "h"}},
      {uR"(p a\\\"b c d)", {"p", "a\\\"b", "c", "d"}},
      {uR"(p a\\\\"b c" d e)", {"p", "a\\\\b c", "d", "e"}},
      {uR"(p a"b"" c d)", {"p", "ab\" c d"}},
      // Blanks: spaces and tabs, any number, before, between and after.
      {u"p \t a\t\tb  ", {"p", "a", "b"}},
      {u"p", {"p"}},
      {u"p   ", {"p"}},
      // An empty word in quotes is a word; "" outside quotes opens and closes.
      {uR"(p "" x)", {"p", "", "x"}},
      {uR"(p a""b)", {"p", "ab"}},
      // A line that ends inside quotes ends the last word there.
      {uR"(p "a b)", {"p", "a b"}},
      {uR"(p "a\")", {"p", "a\""}},
      // Backslashes before anything but a quote stay; a path's last one too.
      {uR"(p C:\lab\ "D:\my files\\")", {"p", "C:\\lab\\", "D:\\my files\\"}},
      {uR"(p \\server\share)", {"p", "\\\\server\\share"}},
      // The program's name: quotes keep blanks in and are left out; nothing is
      // escaped there.
      {uR"("C:\Program Files\w\wavedesk-send.exe" set)", {"C:\\Program Files\\w\\wavedesk-send.exe", "set"}},
      {uR"(C:\w\"wavedesk-send.exe" set)", {"C:\\w\\wavedesk-send.exe", "set"}},
      {uR"("C:\w\\" x)", {"C:\\w\\\\", "x"}},
      {u" set 1", {"", "set", "1"}},
      {u"", {""}},
      // Letters outside every 8-bit code page, as UTF-8.
      {u"p --ini \"C:\\Users\\Иван\\Лаборатория\\wavedesk.ini\" set 1 1k",
       {"p", "--ini", u8"C:\\Users\\Иван\\Лаборатория\\wavedesk.ini", "set", "1", "1k"}},
      {u"\"C:\\Загрузки\\wavedesk-send.exe\" --exec \"echo Привет\"",
       {u8"C:\\Загрузки\\wavedesk-send.exe", "--exec", u8"echo Привет"}},
      {std::u16string(u"p a") + char16_t(0xD800), {"p", "a\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(commandLineWords(c.line), c.words) << ::testing::PrintToString(c.words);
}

std::u16string block(std::initializer_list<std::u16string> entries) {
  std::u16string out;
  for (const std::u16string& entry : entries) out += entry + u'\0';
  return out + u'\0';
}

using Set = std::vector<std::pair<std::string, std::string>>;

TEST(EnvironmentBlock, TheFramesVariablesAreSetOverTheInheritedOnes) {
  const std::u16string inherited =
      block({u"=C:=C:\\lab", u"=D:=D:\\", u"ComSpec=C:\\Windows\\system32\\cmd.exe", u"LAB=Лаборатория",
             u"Path=C:\\Windows", u"wavedesk_n=old", u"WINDIR=C:\\Windows", u"Z=last"});
  const std::u16string made = environmentBlockWith(
      inherited, Set{{"WAVEDESK_CH", "1"}, {"WAVEDESK_N", "7"}, {"WAVEDESK_OUT_HZ", "999.999"}});
  // Replaced whatever its letter case, new ones where their names sort, the
  // drives' entries first, every other value as it was.
  EXPECT_EQ(made, block({u"=C:=C:\\lab", u"=D:=D:\\", u"ComSpec=C:\\Windows\\system32\\cmd.exe", u"LAB=Лаборатория",
                         u"Path=C:\\Windows", u"WAVEDESK_CH=1", u"WAVEDESK_N=7", u"WAVEDESK_OUT_HZ=999.999",
                         u"WINDIR=C:\\Windows", u"Z=last"}));
}

TEST(EnvironmentBlock, EmptyAndOddBlocks) {
  EXPECT_EQ(environmentBlockWith(u"", Set{}), std::u16string(2, u'\0'));
  EXPECT_EQ(environmentBlockWith(std::u16string(1, u'\0'), Set{}), std::u16string(2, u'\0'));
  EXPECT_EQ(environmentBlockWith(u"", Set{{"WAVEDESK_N", "0"}}), block({u"WAVEDESK_N=0"}));
  // A block without its closing zero still ends where the text does.
  EXPECT_EQ(environmentBlockWith(u"A=1", Set{{"B", "Б"}}), block({u"A=1", u"B=Б"}));
  // A value may hold "=" and be empty.
  EXPECT_EQ(environmentBlockWith(block({u"X=a=b", u"Y="}), Set{{"Y", "2"}}), block({u"X=a=b", u"Y=2"}));
}

TEST(ConsoleAloneNote, NamesTheProgramsFolderForCd) {
  const std::string note = consoleAloneNote(u8"C:\\Users\\Иван\\Downloads\\wavedesk\\");
  EXPECT_NE(note.find(u8"    cd /d \"C:\\Users\\Иван\\Downloads\\wavedesk\"\n"), std::string::npos) << note;
  EXPECT_NE(consoleAloneNote("C:\\").find("cd /d \"C:\\\"\n"), std::string::npos);
  EXPECT_NE(consoleAloneNote("").find("cd /d <the folder of wavedesk-send.exe>\n"), std::string::npos);
  for (const char* part : {"cmd", "PowerShell", "README.txt", "wavedesk-send --help", "Press Enter"})
    EXPECT_NE(note.find(part), std::string::npos) << part;
}

}  // namespace
