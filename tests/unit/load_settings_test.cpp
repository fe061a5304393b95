// Start-up loading of wavedesk.ini into AppState, over the fake file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "settings/load_settings.h"
#include "settings/settings_store.h"
#include "tests/fakes/fake_memory.h"
#include "tests/fakes/fake_platform.h"
#include "ui/texts.h"

namespace {

const char kName[] = "wavedesk.ini";

class LoadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flushSettings();
    resetFakePlatform();
    resetAppState();
  }
  void TearDown() override { flushSettings(); }

  static FakeFile& file() { return fake.files[kName]; }
  // The whole field, NULs included, and whether it is marked too long.
  static std::string portName() { return std::string(appState.PortName.text, sizeof appState.PortName.text); }
};

// The name is the value as written, NUL-filled to the end of the field.
std::string heldName(const std::string& name) { return name + std::string(kPortNameMaxLength + 1 - name.size(), '\0'); }

const char kFirstStartFile[] =
    "Port = COM1\r\n"
    "BaudRate = 9600\r\n"
    "GenFreq = 20000000\r\n"
    "CurFreq1 = 1000\r\n"
    "CurFreq2 = 2000\r\n"
    "Cycle = 10\r\n"
    "Form1 = 1\r\n"
    "Form2 = 1\r\n"
    "AccumLen = 32\r\n";

void expectDefaults() {
  EXPECT_EQ(std::string(appState.PortName.text, sizeof appState.PortName.text), heldName("COM1"));
  EXPECT_FALSE(appState.PortName.tooLong);
  EXPECT_EQ(appState.BaudRate, 9600);
  EXPECT_EQ(appState.GenFreq, 20000000);
  EXPECT_EQ(appState.Channel1.Freq, 1000);
  EXPECT_EQ(appState.Channel2.Freq, 2000);
  EXPECT_EQ(appState.Cycle, 10);
  EXPECT_EQ(appState.Channel1.Form, 1);
  EXPECT_EQ(appState.Channel2.Form, 1);
  EXPECT_EQ(appState.AccumLen, 32);
}

TEST_F(LoadSettingsTest, FirstStartCreatesAnEmptyFileAndWritesTheNineDefaultsAtTheEnd) {
  ASSERT_TRUE(loadSettings());
  ASSERT_EQ(fake.files.count(kName), 1u);
  EXPECT_EQ(file().content, "");  // empty on disk for the whole run
  expectDefaults();
  flushSettings();
  EXPECT_EQ(file().content, kFirstStartFile);
  EXPECT_EQ(file().content.size(), 133u);
  EXPECT_EQ(file().writeCount, 1);
}

TEST_F(LoadSettingsTest, FileNeitherOpenedNorCreatedIsReportedAndNothingIsRead) {
  struct Case {
    bool directoryInTheWay;
    bool createRefused;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    flushSettings();
    resetFakePlatform();
    if (c.directoryInTheWay) file().isDirectory = true;
    fake.createRefused = c.createRefused;
    resetAppState();
    EXPECT_FALSE(loadSettings());
    EXPECT_TRUE(fake.errorBoxes.empty()) << "the controller tells the user, not the settings";
    EXPECT_EQ(appState.BaudRate, 0) << "nothing is read";
    flushSettings();
    EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
    if (c.directoryInTheWay) {
      EXPECT_TRUE(file().isDirectory);
    } else {
      EXPECT_EQ(fake.files.count(kName), 0u);
    }
  }
}

TEST_F(LoadSettingsTest, ExistingFileIsReadAndNotWrittenByStartUp) {
  const std::string content =
      "; my generator\r\n"
      "Port = COM3\r\nBaudRate = 19200\r\nGenFreq = 50000000\r\nCurFreq1 = 1500\r\n"
      "CurFreq2 = -7\r\nCycle = 4\r\nForm1 = 7\r\nForm2 = 3\r\nAccumLen = 24\r\n\r\n";
  file().content = content;
  ASSERT_TRUE(loadSettings());
  EXPECT_EQ(std::string(appState.PortName.text), "COM3");
  EXPECT_EQ(appState.BaudRate, 19200);
  EXPECT_EQ(appState.GenFreq, 50000000);
  EXPECT_EQ(appState.Channel1.Freq, 1500);
  EXPECT_EQ(appState.Channel2.Freq, -7);
  EXPECT_EQ(appState.Cycle, 4);
  EXPECT_EQ(appState.Channel1.Form, 7);  // no range check
  EXPECT_EQ(appState.Channel2.Form, 3);
  EXPECT_EQ(appState.AccumLen, 24);
  EXPECT_TRUE(callsStartingWith("fileCreate").empty());
  flushSettings();
  EXPECT_EQ(file().content, content);
  EXPECT_EQ(file().writeCount, 0);
}

TEST_F(LoadSettingsTest, NumbersKeepWhatTheLenientReadingMakesOfThem) {
  struct Case {
    const char* line;
    int32_t ChannelState::*channelField;  // or null for the fields below
    int32_t AppState::*field;
    int32_t expected;
  } cases[] = {
      {"BaudRate = $2580", nullptr, &AppState::BaudRate, 9600},
      {"BaudRate = fast", nullptr, &AppState::BaudRate, 0},
      {"BaudRate =", nullptr, &AppState::BaudRate, 0},  // present but empty: not the default
      {"CurFreq1 = 1 500", &ChannelState::Freq, nullptr, 1},
      {"GenFreq = 5000000000", nullptr, &AppState::GenFreq, 705032704},
      {"CurFreq1 = 3000000000", &ChannelState::Freq, nullptr, -1294967296},
      {"CurFreq1 = 4294967296", &ChannelState::Freq, nullptr, 0},
      {"CurFreq1 = 2147483648", &ChannelState::Freq, nullptr, INT32_MIN},
      {"Cycle = 12abc", nullptr, &AppState::Cycle, 12},
      {"Cycle = 0", nullptr, &AppState::Cycle, 0},
      {"Form1 = %11", &ChannelState::Form, nullptr, 3},
  };
  for (const auto& c : cases) {
    flushSettings();
    resetFakePlatform();
    resetAppState();
    file().content = std::string(c.line) + "\r\n";
    ASSERT_TRUE(loadSettings());
    const int32_t got = c.channelField ? appState.Channel1.*c.channelField : appState.*c.field;
    EXPECT_EQ(got, c.expected) << c.line;
  }
}

TEST_F(LoadSettingsTest, PortNameIsTheValueAsWritten) {
  const std::string longest(kPortNameMaxLength, 'L');
  struct Case {
    std::string file;
    std::string held;  // the field's characters up to its first NUL
    bool tooLong;
  } const cases[] = {
      {"Port = COM10\r\n", "COM10", false},
      {"Port = COM12\r\n", "COM12", false},
      {"Port = COM256\r\n", "COM256", false},
      {"Port = CNCA0\r\n", "CNCA0", false},
      // Blanks at either end are no part of a value.
      {"Port = COM1 \r\n", "COM1", false},
      {"Port = COM2\t\r\n", "COM2", false},
      {"Port = \t COM12 \t \r\n", "COM12", false},
      {"Port = C   \t\r\n", "C", false},
      {"Port = CO M5\r\n", "CO M5", false},
      {"Port = COM\r\n", "COM", false},
      {"Port = C\r\n", "C", false},
      {"Port =\r\n", "", false},
      {"Port = \r\n", "", false},
      {"BaudRate = 9600\r\n", "COM1", false},  // missing key
      {"\xEF\xBB\xBFPort = \xD0\x96OM5\r\n", "?OM5", false},
      {"\xEF\xBB\xBFPort = COM1\xD0\x96\r\n", "COM1?", false},
      // A name ends at a NUL, as the system's functions read it.
      {std::string("Port = COM1\0" "2\r\n", 15), "COM1", false},
      {std::string("Port = C\0M12\r\n", 14), "C", false},
      // The longest name is held whole; one character more is too long, and
      // what is held of it is never another name to open.
      {"Port = " + longest + "\r\n", longest, false},
      {"Port = " + longest + "  \t\r\n", longest, false},
      {"Port = " + longest + "  X\r\n", longest, true},
      {"Port = " + longest + "X\r\n", longest, true},
      {"Port = " + longest + longest + "\r\n", longest, true},
  };
  for (const Case& c : cases) {
    flushSettings();
    resetFakePlatform();
    std::memset(&appState.PortName, 'x', sizeof appState.PortName);  // every byte must be set
    file().content = c.file;
    ASSERT_TRUE(loadSettings());
    EXPECT_EQ(portName(), heldName(c.held)) << c.file;
    EXPECT_EQ(appState.PortName.tooLong, c.tooLong) << c.file;
  }
}

TEST_F(LoadSettingsTest, EmptyExistingFileGivesDefaultsAndGainsOnlyTheWrittenKeys) {
  file().content = "";
  ASSERT_TRUE(loadSettings());
  expectDefaults();
  writeSetting("CurFreq1", "1500");  // what a channel 1 action writes
  writeSetting("Form1", "1");
  flushSettings();
  EXPECT_EQ(file().content, "CurFreq1 = 1500\r\nForm1 = 1\r\n");
}

TEST_F(LoadSettingsTest, MissingKeyTakesItsDefaultAndIsNotAdded) {
  file().content = "Port = COM2\r\nCurFreq1 = 1200\r\n";
  ASSERT_TRUE(loadSettings());
  EXPECT_EQ(appState.BaudRate, 9600);
  writeSetting("CurFreq1", "1300");
  flushSettings();
  EXPECT_EQ(file().content, "Port = COM2\r\nCurFreq1 = 1300\r\n");
}

// Memory refused at any point of start-up: the fields are all the file's
// values or all the defaults, never a mixture, and the file is not changed.
TEST_F(LoadSettingsTest, RefusedMemoryGivesTheFileOrTheDefaultsWhole) {
  const std::string content =
      "Port = COM2\r\nBaudRate = 4800\r\nGenFreq = 000000000000000000000000000000000000000010000000\r\nCurFreq1 = 1500\r\nCurFreq2 = 2500\r\n"
      "Cycle = 5\r\nForm1 = 2\r\nForm2 = 3\r\nAccumLen = 24\r\n";
  auto run = [&](int failing) {
    flushSettings();
    resetFakePlatform();
    resetAppState();
    file().content = content;
    fakeMemory.failRequest = failing;
    WatchedMemory watched;
    EXPECT_TRUE(loadSettings());
  };
  run(0);
  const int requests = fakeMemory.requests;
  ASSERT_GE(requests, 3);  // the file, its lines, and the long GenFreq value
  for (int failing = 1; failing <= requests; ++failing) {
    run(failing);
    if (appState.BaudRate == 9600) {
      expectDefaults();
    } else {
      EXPECT_EQ(portName(), heldName("COM2"));
      EXPECT_EQ(appState.BaudRate, 4800);
      EXPECT_EQ(appState.GenFreq, 10000000);
      EXPECT_EQ(appState.Channel1.Freq, 1500);
      EXPECT_EQ(appState.Channel2.Freq, 2500);
      EXPECT_EQ(appState.Cycle, 5);
      EXPECT_EQ(appState.Channel1.Form, 2);
      EXPECT_EQ(appState.Channel2.Form, 3);
      EXPECT_EQ(appState.AccumLen, 24);
    }
    writeSetting("CurFreq1", "1750");
    flushSettings();
    if (appState.BaudRate == 9600) {
      EXPECT_EQ(file().content, content) << "request " << failing;
    }
  }
}

// That the store then never writes the file is the store's rule
// (settings_store_test, OpenTriesTheThreeWaysInOrder).
TEST_F(LoadSettingsTest, ReadOnlyFileIsOpenedNotCreatedAndRead) {
  file().content = "CurFreq1 = 1500\r\n";
  file().refusedModes = {FileOpenMode::ReadWriteShareRead};
  ASSERT_TRUE(loadSettings());
  EXPECT_EQ(appState.Channel1.Freq, 1500);
  EXPECT_TRUE(callsStartingWith("fileCreate").empty());
}

}  // namespace
