// The settings the virtual generator takes from the panel's file, over the
// fake file.
#include "tools/virtual-generator/generator_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tests/fakes/fake_platform.h"

namespace {

class GeneratorSettingsTest : public ::testing::Test {
 protected:
  // The flush comes before the reset, so whatever it does to the fake files and call list is wiped
  // before the test begins.
  void SetUp() override {
    flushSettings();
    resetFakePlatform();
  }
};

// Keys match in either case, $ starts a hex number ($1312D00 is 20000000), an empty value counts
// as 0 rather than the default, and a large one wraps to 32 bits: 5000000000 - 2^32 = 705032704.
// Keys under a section header are ignored, so the last row takes only Cycle = 5 from its file.
TEST_F(GeneratorSettingsTest, ReadsTheTopSectionAsThePanelDoes) {
  struct Case {
    const char* content;
    int32_t GenFreq, Cycle, AccumLen;
  } cases[] = {
      {"", 20000000, 10, 32},
      {"GenFreq = 33554432\r\nCycle=1\r\naccumlen = 24\r\n", 33554432, 1, 24},
      {"; hex and odd spacing\nGenFreq =   $1312D00  \nCycle = 10abc\n", 20000000, 10, 32},
      {"GenFreq = 5000000000\r\nCycle = \r\n", 705032704, 0, 32},
      {"Cycle = 5\r\n[Main]\r\nAccumLen = 24\r\nGenFreq = 1\r\n", 20000000, 5, 32},
  };
  for (const Case& c : cases) {
    // This clears the call list as well, so that the exact comparison below sees just this row's
    // single read.
    resetFakePlatform();
    fake.files["gen.ini"].content = c.content;
    const GeneratorSettings s = readGeneratorSettings("gen.ini", "here.ini", "");
    EXPECT_TRUE(s.fileFound) << c.content;
    EXPECT_EQ(s.GenFreq, c.GenFreq) << c.content;
    EXPECT_EQ(s.Cycle, c.Cycle) << c.content;
    EXPECT_EQ(s.AccumLen, c.AccumLen) << c.content;
    EXPECT_EQ(fake.files["gen.ini"].content, c.content) << "the panel's file is never written";
    EXPECT_EQ(fake.calls, std::vector<std::string>{"readFileReadOnly gen.ini"}) << "only ever read";
  }
}

TEST_F(GeneratorSettingsTest, MissingFileGivesTheDefaultsAndIsNotCreated) {
  const GeneratorSettings s = readGeneratorSettings("none.ini", "here.ini", "");
  EXPECT_FALSE(s.fileFound);
  EXPECT_EQ(formatSettingsLine(s),
            "settings ini=none.ini found=no GenFreq=20000000 Cycle=10 AccumLen=32 step=0.00046566128730773926 Hz");
  // The lookup uses count because operator[] would itself add the entry.
  EXPECT_EQ(fake.files.count("none.ini"), 0u);
}

TEST_F(GeneratorSettingsTest, AFileThatCannotBeReadGivesTheDefaults) {
  fake.files["gen.ini"].content = "GenFreq = 1\r\n";
  // The entry keeps its content, so a GenFreq of 1 in the result would show that the directory had
  // been read like a file.
  fake.files["gen.ini"].isDirectory = true;
  const GeneratorSettings s = readGeneratorSettings("gen.ini", "here.ini", "");
  EXPECT_FALSE(s.fileFound);
  EXPECT_EQ(s.GenFreq, 20000000);
}

// Without --ini: this folder's file, else the panel's, as the sender reads them.
TEST_F(GeneratorSettingsTest, WithoutAFileNamedItLooksWhereTheSenderLooks) {
  struct Case {
    bool here, home;
    const char* path;
    bool found;
    int32_t Cycle;
  } cases[] = {
      {true, true, "wavedesk.ini", true, 11},
      {false, true, "/home/u/wavedesk/wavedesk.ini", true, 12},
      {false, false, "wavedesk.ini", false, 10},
  };
  // Cycle tells which file was read: 11 for this folder's, 12 for the panel's, and the default 10
  // for neither. With neither present, the path reported is still this folder's.
  for (const Case& c : cases) {
    resetFakePlatform();
    if (c.here) fake.files["wavedesk.ini"].content = "Cycle = 11\r\n";
    if (c.home) fake.files["/home/u/wavedesk/wavedesk.ini"].content = "Cycle = 12\r\n";
    const GeneratorSettings s = readGeneratorSettings("", "wavedesk.ini", "/home/u/wavedesk/wavedesk.ini");
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.fileFound, c.found) << c.path;
    EXPECT_EQ(s.Cycle, c.Cycle) << c.path;
  }
}

}  // namespace
