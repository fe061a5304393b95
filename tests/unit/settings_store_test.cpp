// The settings store over the fake file: opening, reading, writing, flushing.
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/fakes/fake_memory.h"
#include "tests/fakes/fake_platform.h"

namespace {

const char kName[] = "wavedesk.ini";

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flushSettings();  // close what an earlier test left open, before the fake forgets its files
    resetFakePlatform();
  }
  void TearDown() override { flushSettings(); }

  static FakeFile& file() { return fake.files[kName]; }
};

using Calls = std::vector<std::string>;

TEST_F(SettingsStoreTest, OpenTriesTheThreeWaysInOrder) {
  const std::string rw = std::string("fileOpenExisting ") + kName + " ReadWriteShareRead";
  const std::string ro = std::string("fileOpenExisting ") + kName + " ReadOnlyShareRead";
  const std::string roShared = std::string("fileOpenExisting ") + kName + " ReadOnlyShareReadWrite";
  struct Case {
    std::set<FileOpenMode> refused;
    Calls opens;
    bool writable;
  } cases[] = {
      {{}, {rw}, true},
      {{FileOpenMode::ReadWriteShareRead}, {rw, ro}, false},
      {{FileOpenMode::ReadWriteShareRead, FileOpenMode::ReadOnlyShareRead}, {rw, ro, roShared}, false},
      {{FileOpenMode::ReadWriteShareRead, FileOpenMode::ReadOnlyShareReadWrite}, {rw, ro}, false},
  };
  for (const Case& c : cases) {
    resetFakePlatform();
    file().content = "Port = COM2\r\n";
    file().refusedModes = c.refused;
    ASSERT_TRUE(openSettingsFile(kName));
    EXPECT_EQ(callsStartingWith("fileOpenExisting"), c.opens);
    EXPECT_EQ(readSetting("Port", "COM1"), "COM2");
    writeSetting("Port", "COM3");
    flushSettings();
    EXPECT_EQ(file().writeCount, c.writable ? 1 : 0);
    EXPECT_EQ(callsStartingWith("fileWriteAll").size(), c.writable ? 1u : 0u);
    EXPECT_EQ(file().content, c.writable ? "Port = COM3\r\n" : "Port = COM2\r\n");
    EXPECT_EQ(callsStartingWith("fileClose").size(), 1u);
  }
}

TEST_F(SettingsStoreTest, OpenFailsWhenNoWayWorks) {
  struct Case {
    bool exists;
    bool isDirectory;
    std::set<FileOpenMode> refused;
  } cases[] = {
      {false, false, {}},
      {true, true, {}},
      {true, false, {FileOpenMode::ReadWriteShareRead, FileOpenMode::ReadOnlyShareRead,
                     FileOpenMode::ReadOnlyShareReadWrite}},
  };
  for (const Case& c : cases) {
    resetFakePlatform();
    if (c.exists) {
      file().isDirectory = c.isDirectory;
      file().refusedModes = c.refused;
    }
    EXPECT_FALSE(openSettingsFile(kName));
    EXPECT_EQ(callsStartingWith("fileOpenExisting").size(), 3u);
    EXPECT_TRUE(callsStartingWith("fileReadAll").empty());
    EXPECT_TRUE(callsStartingWith("fileCreate").empty());  // opening never creates
    EXPECT_EQ(readSetting("Port", "COM1"), "COM1");
    writeSetting("Port", "COM3");
    flushSettings();
    EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
  }
}

TEST_F(SettingsStoreTest, SecondCopyOfTheProgramGetsTheFileReadOnly) {
  // The first copy holds the file for writing and shares it for reading only.
  file().content = "CurFreq1 = 1500\r\n";
  file().refusedModes = {FileOpenMode::ReadWriteShareRead, FileOpenMode::ReadOnlyShareRead};
  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("CurFreq1", "1000"), "1500");
  writeSetting("CurFreq1", "1750");
  EXPECT_EQ(readSetting("CurFreq1", "1000"), "1750");  // the run sees its own writes
  flushSettings();
  EXPECT_EQ(file().writeCount, 0);
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
  EXPECT_EQ(file().content, "CurFreq1 = 1500\r\n");
}

TEST_F(SettingsStoreTest, UnmodifiedFileStaysByteForByte) {
  const std::string messy = "\r\n\r\n  ; notes\r\n;raw\n Cycle=10  \r\nhello\r[Main] x\n\n";
  file().content = messy;
  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("Cycle", "1"), "10");
  flushSettings();
  EXPECT_EQ(file().content, messy);
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
  EXPECT_EQ(callsStartingWith("fileClose").size(), 1u);
}

TEST_F(SettingsStoreTest, WritingTheSameValueStillRewritesTheFile) {
  file().content = "Cycle=10\r\n\r\n;note\r\n";
  ASSERT_TRUE(openSettingsFile(kName));
  writeSetting("Cycle", readSetting("Cycle", "1"));
  flushSettings();
  EXPECT_EQ(file().writeCount, 1);
  EXPECT_EQ(file().content, "Cycle = 10\r\n; note\r\n");
}

TEST_F(SettingsStoreTest, WrittenFileIsCutToItsNewLength) {
  file().content = "Port = COM1\r\n\r\n\r\n\r\n; a long comment that the rewrite keeps\r\n\r\n\r\n";
  ASSERT_TRUE(openSettingsFile(kName));
  writeSetting("Port", "COM2");
  flushSettings();
  EXPECT_EQ(file().content, "Port = COM2\r\n; a long comment that the rewrite keeps\r\n");
}

// A rewrite stopped by a full disk or a failed cut must not leave a cut-off
// file (a cut GenFreq reads as a smaller number): the file is either the whole
// new content or the whole old one.
TEST_F(SettingsStoreTest, RewriteThatFailsPartWayLeavesTheOldFileWhole) {
  const std::string old = "GenFreq = 20000000\r\nCurFreq1 = 1000\r\n";
  const std::string grown = "GenFreq = 20000000\r\nCurFreq1 = 123456789\r\n";
  const std::string spaced = "GenFreq   =   20000000\r\n\r\n\r\nCurFreq1   =   1000\r\n";
  const std::string shrunk = "GenFreq = 20000000\r\nCurFreq1 = 1000\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string content;
    std::string value;  // written to CurFreq1
    std::size_t room;
    int cutFailures;
    std::string after;
  } cases[] = {
      {"grows on a full disk", old, "123456789", old.size() + 3, 0, old},
      {"grows, just fits", old, "123456789", grown.size(), 0, grown},
      {"grows in a UTF-8 file", bom + old, "123456789", bom.size() + old.size() + 3, 0, bom + old},
      {"shrinks, the cut fails", spaced, "1000", static_cast<std::size_t>(-1), 1, spaced},
      {"shrinks on a full disk", spaced, "1000", spaced.size(), 0, shrunk},
      {"grows, the cut fails", old, "123456789", static_cast<std::size_t>(-1), 1, old},
  };
  for (const Case& c : cases) {
    resetFakePlatform();
    file().content = c.content;
    file().roomBytes = c.room;
    file().cutFailures = c.cutFailures;
    ASSERT_TRUE(openSettingsFile(kName));
    writeSetting("CurFreq1", c.value);
    flushSettings();
    EXPECT_EQ(file().content, c.after) << c.what;
  }
}

TEST_F(SettingsStoreTest, CreatedFileWhoseFirstWriteFailsStaysEmpty) {
  file().roomBytes = 10;
  ASSERT_TRUE(createSettingsFile(kName));
  writeSetting("Port", "COM1");
  writeSetting("BaudRate", "9600");
  flushSettings();
  EXPECT_EQ(file().content, "");
}

// Every request for memory the store makes, refused in turn: the program goes
// on, a file it could not take in gives the defaults and is not written, and
// whatever was refused, the file ends up exactly as it was or with the whole
// new content (where a smaller request after the refused one was granted).
TEST_F(SettingsStoreTest, EveryRefusedAllocationLeavesTheFileAsItWas) {
  // CurFreq1's value is longer than a string holds without memory of its own.
  const std::string content = "; notes\r\nPort = COM2\r\nCurFreq1 = 000000000000000000001500\r\n[Other]\r\nx = 1\r\n";
  auto run = [&](int failing, std::string* port, std::string* freq, int* requestsByOpen) {
    resetFakePlatform();
    file().content = content;
    fakeMemory.failRequest = failing;
    WatchedMemory watched;
    EXPECT_TRUE(openSettingsFile(kName));
    *requestsByOpen = fakeMemory.requests;
    *port = readSetting("Port", "COM1");
    *freq = readSetting("CurFreq1", "1000");
    writeSetting("CurFreq1", "1750");
    writeSetting("CurFreq2", "2500");  // a new entry
    flushSettings();
  };
  const std::string rewritten = "; notes\r\nPort = COM2\r\nCurFreq1 = 1750\r\nCurFreq2 = 2500\r\n[Other]\r\nx = 1\r\n";
  std::string port, freq;
  int byOpen = 0;
  run(0, &port, &freq, &byOpen);
  const int requests = fakeMemory.requests;
  ASSERT_EQ(file().content, rewritten);
  ASSERT_GE(requests, 5);
  int leftAsItWas = 0;
  for (int failing = 1; failing <= requests; ++failing) {
    run(failing, &port, &freq, &byOpen);
    EXPECT_TRUE(file().content == content || file().content == rewritten)
        << "request " << failing << ": " << file().content;
    leftAsItWas += file().content == content ? 1 : 0;
    if (failing <= byOpen) {
      EXPECT_EQ(file().content, content) << "request " << failing;
      EXPECT_EQ(port, "COM1") << "request " << failing;
      EXPECT_EQ(freq, "1000") << "request " << failing;
    }
  }
  // The file, its lines, a value read, each write, the new content: each
  // refused for good.
  EXPECT_GE(leftAsItWas, 6);
}

// A run whose writes cannot all be held writes none of them: the file is not
// left with some of the run's values and not others.
TEST_F(SettingsStoreTest, WriteThatCannotBeHeldLeavesTheFileAsItWas) {
  std::string content;
  for (int i = 0; i < 16; ++i) content += "k" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
  file().content = content;
  ASSERT_TRUE(openSettingsFile(kName));
  fakeMemory.failRequest = 2;  // the first write's memory is there, the second's not
  {
    WatchedMemory watched;
    writeSetting("k3", "9");
    writeSetting("New", "1");
  }
  EXPECT_EQ(fakeMemory.requests, 2);
  EXPECT_EQ(readSetting("k3", "none"), "9");
  EXPECT_EQ(readSetting("New", "none"), "none");
  flushSettings();
  EXPECT_EQ(file().content, content);
}

// However often keys are written, the store holds only what its content
// needs: a value written again takes the place of the one before it. The
// program writes CurFreq1 and Form1 on every press of Set, for as long as it
// runs.
TEST_F(SettingsStoreTest, MemoryHeldDoesNotGrowWithWrites) {
  file().content = "; panel\r\nPort = COM1\r\nCurFreq1 = 1000\r\nForm1 = 1\r\n[Other]\r\nx = 1\r\n";
  ASSERT_TRUE(openSettingsFile(kName));
  // Values of up to 38 characters, most longer than a string holds without
  // memory of its own; keys of the file and two it lacks.
  auto value = [](long i) { return std::to_string(i) + std::string(static_cast<std::size_t>(i % 32), 'x'); };
  const char* const keys[] = {"CurFreq1", "Form1", "CurFreq2", "Form2", "Extra"};
  auto lastRound = [&] {
    for (const char* key : keys) writeSetting(key, value(31));
  };
  lastRound();
  const std::size_t held = fakeMemory.bytesHeld;
  ASSERT_GT(held, 0u);

  for (long i = 0; i < 1000000; ++i) writeSetting("CurFreq1", value(i));
  lastRound();
  EXPECT_EQ(fakeMemory.bytesHeld, held) << "one key written a million times";

  for (long i = 0; i < 1000000; ++i) writeSetting(keys[i % 5], value(i));
  lastRound();
  EXPECT_EQ(fakeMemory.bytesHeld, held) << "five keys written in turn, a million times in all";

  writeSetting("CurFreq1", "1750");
  flushSettings();
  const std::string last = value(31);
  EXPECT_EQ(file().content, "; panel\r\nPort = COM1\r\nCurFreq1 = 1750\r\nForm1 = " + last + "\r\nCurFreq2 = " + last +
                                "\r\nForm2 = " + last + "\r\nExtra = " + last + "\r\n[Other]\r\nx = 1\r\n");
}

TEST_F(SettingsStoreTest, FileTooLargeToHoldRunsOnDefaultsAndIsNeverWritten) {
  const std::string content = "Port = COM2\r\n" + std::string(4096, ';') + "\r\n";
  file().content = content;
  fakeMemory.limitBytes = 4000;  // less than the file
  {
    WatchedMemory watched;
    ASSERT_TRUE(openSettingsFile(kName));
  }
  EXPECT_EQ(readSetting("Port", "COM1"), "COM1");
  writeSetting("Port", "COM3");
  flushSettings();
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
  EXPECT_EQ(file().content, content);
}

TEST_F(SettingsStoreTest, EmptyFileOpensAsAnEmptyStore) {
  file().content = "";
  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("Port", "COM1"), "COM1");
  writeSetting("CurFreq1", "1500");
  writeSetting("Form1", "1");
  flushSettings();
  EXPECT_EQ(file().content, "CurFreq1 = 1500\r\nForm1 = 1\r\n");
}

TEST_F(SettingsStoreTest, MissingKeyIsNotAdded) {
  file().content = "Port = COM1\r\nCurFreq1 = 1000\r\n";
  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("BaudRate", "9600"), "9600");
  writeSetting("CurFreq1", "1200");
  flushSettings();
  EXPECT_EQ(file().content, "Port = COM1\r\nCurFreq1 = 1200\r\n");
}

TEST_F(SettingsStoreTest, CreatedFileStaysEmptyUntilFlush) {
  file().content = "old = content\r\n";  // creating empties an existing file
  ASSERT_TRUE(createSettingsFile(kName));
  EXPECT_EQ(file().content, "");
  EXPECT_EQ(readSetting("old", "default"), "default");
  flushSettings();  // unmodified: nothing to write
  EXPECT_EQ(file().content, "");
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());

  ASSERT_TRUE(createSettingsFile(kName));
  writeSetting("Port", "COM1");
  EXPECT_EQ(file().content, "");
  flushSettings();
  EXPECT_EQ(file().content, "Port = COM1\r\n");
}

TEST_F(SettingsStoreTest, CreateFailsWhereNoFileCanBeMade) {
  fake.createRefused = true;
  EXPECT_FALSE(createSettingsFile(kName));
  resetFakePlatform();
  file().isDirectory = true;
  EXPECT_FALSE(createSettingsFile(kName));
  writeSetting("Port", "COM1");
  flushSettings();
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
}

TEST_F(SettingsStoreTest, FlushClosesTheStore) {
  file().content = "Port = COM2\r\n";
  ASSERT_TRUE(openSettingsFile(kName));
  writeSetting("Port", "COM3");
  flushSettings();
  EXPECT_EQ(readSetting("Port", "COM1"), "COM1");
  writeSetting("Port", "COM4");
  flushSettings();
  EXPECT_EQ(file().writeCount, 1);
  EXPECT_EQ(file().content, "Port = COM3\r\n");
  EXPECT_EQ(callsStartingWith("fileClose").size(), 1u);
}

TEST_F(SettingsStoreTest, OpeningAgainFirstFlushesTheOpenFile) {
  fake.files["first.ini"].content = "A = 1\r\n";
  fake.files["second.ini"].content = "B = 2\r\n";
  ASSERT_TRUE(openSettingsFile("first.ini"));
  writeSetting("A", "9");
  ASSERT_TRUE(openSettingsFile("second.ini"));
  EXPECT_EQ(fake.files["first.ini"].content, "A = 9\r\n");
  EXPECT_EQ(readSetting("A", "none"), "none");
  EXPECT_EQ(readSetting("B", "none"), "2");

  writeSetting("B", "8");
  ASSERT_TRUE(createSettingsFile("third.ini"));
  EXPECT_EQ(fake.files["second.ini"].content, "B = 8\r\n");
  EXPECT_EQ(readSetting("B", "none"), "none");
  EXPECT_EQ(callsStartingWith("fileClose").size(), 2u);
}

TEST_F(SettingsStoreTest, UnreadableFileRunsOnDefaultsAndIsNeverWritten) {
  file().content = "Port = COM2\r\n";
  file().readFails = true;
  ASSERT_TRUE(openSettingsFile(kName));  // the file is there: no new one is created over it
  EXPECT_EQ(readSetting("Port", "COM1"), "COM1");
  writeSetting("Port", "COM3");
  flushSettings();
  EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
  EXPECT_EQ(file().content, "Port = COM2\r\n");
  EXPECT_EQ(callsStartingWith("fileClose").size(), 1u);
}

TEST_F(SettingsStoreTest, Utf8FileRoundTrip) {
  const std::string marked = "\xEF\xBB\xBFPort = COM2\r\nName = caf\xC3\xA9 \xD0\x96\r\n";
  file().content = marked;
  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("Name", ""), "caf\xE9 ?");
  flushSettings();
  EXPECT_EQ(file().content, marked);  // unmodified: untouched

  ASSERT_TRUE(openSettingsFile(kName));
  writeSetting("Port", "COM3");
  writeSetting("Text", "\xE9");
  flushSettings();
  EXPECT_EQ(file().content, "\xEF\xBB\xBF\r\nPort = COM3\r\nName = caf\xC3\xA9 \xD0\x96\r\nText = \xC3\xA9\r\n");

  ASSERT_TRUE(openSettingsFile(kName));
  EXPECT_EQ(readSetting("Port", ""), "COM3");
  EXPECT_EQ(readSetting("Text", ""), "\xE9");
}

// Notepad's "Unicode" and "Unicode big endian": read as UTF-16, left byte for
// byte when nothing was written, and written back in UTF-16 of the same byte
// order with the same mark.
TEST_F(SettingsStoreTest, Utf16FileRoundTrip) {
  auto utf16 = [](bool little, const std::u16string& text) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      out += little ? std::string{low, high} : std::string{high, low};
    }
    return out;
  };
  for (bool little : {true, false}) {
    resetFakePlatform();
    const std::string notepad = utf16(little, u"; Комментарий\r\nPort = COM2\r\nCurFreq1 = 1500\r\n");
    file().content = notepad;
    ASSERT_TRUE(openSettingsFile(kName));
    EXPECT_EQ(readSetting("Port", "COM1"), "COM2");
    EXPECT_EQ(readSetting("CurFreq1", "1000"), "1500");
    flushSettings();
    EXPECT_EQ(file().content, notepad);  // unmodified: untouched
    EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());

    ASSERT_TRUE(openSettingsFile(kName));
    writeSetting("CurFreq1", "1750");
    writeSetting("Form1", "1");
    flushSettings();
    EXPECT_EQ(file().content,
              utf16(little, u"\r\n; Комментарий\r\nPort = COM2\r\nCurFreq1 = 1750\r\nForm1 = 1\r\n"));

    ASSERT_TRUE(openSettingsFile(kName));
    EXPECT_EQ(readSetting("CurFreq1", ""), "1750");
    EXPECT_EQ(readSetting("Form1", ""), "1");
    flushSettings();
  }
}

// A rewrite of a UTF-16 file that a full disk stops part-way puts its bytes
// back as they were read, mark and all.
TEST_F(SettingsStoreTest, Utf16RewriteThatFailsPartWayLeavesTheOldFileWhole) {
  const std::string old("\xFF\xFE" "C\0u\0r\0F\0r\0e\0q\0" "1\0=\0" "5\0", 22);  // CurFreq1=5
  file().content = old;
  file().roomBytes = old.size() + 4;
  ASSERT_TRUE(openSettingsFile(kName));
  writeSetting("CurFreq1", "123456789");
  flushSettings();
  EXPECT_EQ(file().writeCount, 2);
  EXPECT_EQ(file().content, old);
}

TEST_F(SettingsStoreTest, Utf8FileWithInvalidBytesReadsThemAsQuestionMarks) {
  std::string content = "\xEF\xBB\xBF";
  for (int b = 0x80; b < 0x100; ++b) content += std::string("K") + std::to_string(b) + " = <" + char(b) + ">\n";
  file().content = content;
  ASSERT_TRUE(openSettingsFile(kName));
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(readSetting(("K" + std::to_string(b)).c_str(), ""), "<?>") << b;
  }
}

// What the store asks of the file once the run is over: a rewrite is put on
// the disk (flushed) after its last write and cut, before the file is closed;
// a file that is not rewritten is only closed.
TEST_F(SettingsStoreTest, ARewriteIsFlushedAfterItsWriteAndCutAndBeforeTheClose) {
  const std::string old = "Port = COM2\r\n\r\nCurFreq1 = 1000\r\n";
  struct Case {
    const char* what;
    std::set<FileOpenMode> refused;
    const char* key;  // written when not null
    const char* value;
    std::size_t room;
    int failMemoryAfterOpen;  // the n-th memory request after opening fails (0: none)
    Calls calls;
  } cases[] = {
      {"a changed value", {}, "Port", "COM3", static_cast<std::size_t>(-1), 0,
       {"fileWriteAll", "fileCut 30", "fileFlush", "fileClose"}},
      {"the same value", {}, "Port", "COM2", static_cast<std::size_t>(-1), 0,
       {"fileWriteAll", "fileCut 30", "fileFlush", "fileClose"}},
      {"a rewrite that fails and is undone", {}, "CurFreq1", "123456789", old.size(), 0,
       {"fileWriteAll", "fileCut 32", "fileWriteAll", "fileCut 32", "fileFlush", "fileClose"}},
      {"nothing written", {}, nullptr, nullptr, static_cast<std::size_t>(-1), 0, {"fileClose"}},
      {"a file opened read-only", {FileOpenMode::ReadWriteShareRead}, "Port", "COM3", static_cast<std::size_t>(-1),
       0, {"fileClose"}},
      {"a write that could not be held", {}, "Port", "COM3", static_cast<std::size_t>(-1), 1, {"fileClose"}},
  };
  for (const Case& c : cases) {
    resetFakePlatform();
    file().content = old;
    file().refusedModes = c.refused;
    file().roomBytes = c.room;
    ASSERT_TRUE(openSettingsFile(kName)) << c.what;
    fakeMemory.failRequest = c.failMemoryAfterOpen;
    if (c.key != nullptr) {
      WatchedMemory watched;
      writeSetting(c.key, c.value);
    }
    fake.calls.clear();
    flushSettings();
    EXPECT_EQ(fake.calls, c.calls) << c.what;
  }
}

}  // namespace
