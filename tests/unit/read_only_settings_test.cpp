// The tools' read-only loading of the settings, over the fake file: the very
// fields the panel's start-up gives for the same file, the defaults where the
// file is missing or cannot be read, and nothing but the one reading asked of
// the file.
#include "settings/read_only_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "settings/load_settings.h"
#include "settings/settings_store.h"
#include "tests/fakes/fake_memory.h"
#include "tests/fakes/fake_platform.h"

namespace {

const char kName[] = "wavedesk.ini";

class ReadOnlySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flushSettings();
    resetFakePlatform();
    resetAppState();
  }
  void TearDown() override { flushSettings(); }
};

// The settings fields of AppState, as one comparable record.
struct Fields {
  std::string port;  // every byte PortName holds
  bool portTooLong;
  int32_t baud, genFreq, freq1, freq2, cycle, form1, form2, accumLen;
  bool operator==(const Fields& o) const {
    return port == o.port && portTooLong == o.portTooLong && baud == o.baud && genFreq == o.genFreq && freq1 == o.freq1 && freq2 == o.freq2 &&
           cycle == o.cycle && form1 == o.form1 && form2 == o.form2 && accumLen == o.accumLen;
  }
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << "Port=" << testing::PrintToString(std::string(f.port.c_str())) << (f.portTooLong ? "..." : "")
             << " BaudRate=" << f.baud << " GenFreq=" << f.genFreq
             << " CurFreq=" << f.freq1 << "," << f.freq2 << " Cycle=" << f.cycle << " Form=" << f.form1 << ","
             << f.form2 << " AccumLen=" << f.accumLen;
}

Fields fields() {
  return Fields{std::string(appState.PortName.text, sizeof appState.PortName.text), appState.PortName.tooLong,
                appState.BaudRate, appState.GenFreq,
                appState.Channel1.Freq, appState.Channel2.Freq, appState.Cycle, appState.Channel1.Form,
                appState.Channel2.Form, appState.AccumLen};
}

// A port name as PortName holds it: NUL-filled to its end.
std::string heldName(const std::string& name) { return name + std::string(kPortNameMaxLength + 1 - name.size(), '\0'); }

const Fields kDefaults{heldName("COM1"), false, 9600, 20000000, 1000, 2000, 10, 1, 1, 32};

// Fields left by an earlier reading, none of them a default.
void fillWithOthers() {
  std::memset(&appState.PortName, 'x', sizeof appState.PortName);  // every byte must be set
  appState.BaudRate = appState.GenFreq = appState.Cycle = appState.AccumLen = 7;
  appState.Channel1 = appState.Channel2 = ChannelState{7, 7};
}

// Whatever the file holds, the tools read what the panel's start-up reads.
TEST_F(ReadOnlySettingsTest, GivesTheFieldsThePanelsStartUpGives) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<std::string> files = {
      "",
      "Port = COM2\r\nBaudRate = 4800\r\nGenFreq = 10000000\r\nCurFreq1 = 1500\r\nCurFreq2 = 2500\r\n"
      "Cycle = 5\r\nForm1 = 2\r\nForm2 = 3\r\nAccumLen = 24\r\n",
      "; notes\nport=COM12\nBAUDRATE =  $4B00 \nGenFreq = 5000000000\ncycle = 1 0\nForm1 = -3\nForm2=%101\n",
      "CurFreq1 = 1500\r\nCurFreq1 = 9\r\n[Other]\r\nCurFreq2 = 9\r\nAccumLen = 24\r\n",
      "Port =\r\nBaudRate =\r\nGenFreq = x\r\n",
      "Port\r\n= COM3\r\nCycle == 4\r\n\r\n   AccumLen   =   24   ; not a comment\r\n",
      bom + "Port = C\xC3\xB6M\r\nCurFreq2 = \xEF\xBC\x91\r\n",
      "Port = C\xF6M\r\n",
      "\r\r\n\n[\r\nGenFreq = 1\r\n",
      "Port = " + std::string(kPortNameMaxLength, 'P') + "\r\n",
      "Port = " + std::string(kPortNameMaxLength + 1, 'P') + "\r\n",
  };
  for (const std::string& content : files) {
    flushSettings();
    resetFakePlatform();
    resetAppState();
    fake.files[kName].content = content;
    ASSERT_TRUE(loadSettings());
    flushSettings();
    const Fields panel = fields();

    resetFakePlatform();
    fillWithOthers();
    fake.files[kName].content = content;
    std::string reason = "left over";
    EXPECT_EQ(loadSettingsReadOnly(kName, &reason), ReadOnlySettings::FromFile) << content;
    EXPECT_EQ(reason, "") << content;
    EXPECT_EQ(fields(), panel) << testing::PrintToString(content);
    EXPECT_EQ(fake.calls, std::vector<std::string>{std::string("readFileReadOnly ") + kName}) << content;
    EXPECT_EQ(fake.files[kName].content, content);
  }
}

TEST_F(ReadOnlySettingsTest, AFileMissingOrUnreadableGivesTheDefaultsAndTheReason) {
  struct Case {
    const char* what;
    bool present, isDirectory, readFails;
    ReadOnlySettings outcome;
    const char* reason;
  } cases[] = {
      {"missing", false, false, false, ReadOnlySettings::FileMissing, "No such file or directory"},
      {"a folder", true, true, false, ReadOnlySettings::FileUnreadable, "Is a directory"},
      {"a read error", true, false, true, ReadOnlySettings::FileUnreadable, "Input/output error"},
  };
  for (const Case& c : cases) {
    resetFakePlatform();
    fillWithOthers();
    if (c.present) {
      FakeFile& f = fake.files[kName];
      f.content = "BaudRate = 300\r\n";
      f.isDirectory = c.isDirectory;
      f.readFails = c.readFails;
    }
    std::string reason;
    EXPECT_EQ(loadSettingsReadOnly(kName, &reason), c.outcome) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_EQ(fields(), kDefaults) << c.what;
    EXPECT_EQ(fake.files.count(kName), c.present ? 1u : 0u) << c.what << ": never created";
    EXPECT_EQ(fake.calls.size(), 1u) << c.what;
  }
}

// As in the panel: a file, its items or a value that cannot be held in memory
// gives every field its default, never a mixture of the file and the
// defaults; the file still counts as read.
TEST_F(ReadOnlySettingsTest, RefusedMemoryGivesTheFileOrTheDefaultsWhole) {
  const std::string content =
      "Port = COM2\r\nBaudRate = 4800\r\nGenFreq = 000000000000000000000000000000000000000010000000\r\n"
      "CurFreq1 = 1500\r\nCurFreq2 = 2500\r\nCycle = 5\r\nForm1 = 2\r\nForm2 = 3\r\nAccumLen = 24\r\n";
  const Fields fromFile{heldName("COM2"), false, 4800, 10000000, 1500, 2500, 5, 2, 3, 24};
  auto run = [&](int failing) {
    resetFakePlatform();
    fillWithOthers();
    fake.files[kName].content = content;
    fakeMemory.failRequest = failing;
    std::string reason;
    ReadOnlySettings loaded;
    {
      WatchedMemory watched;
      loaded = loadSettingsReadOnly(kName, &reason);
    }
    EXPECT_EQ(loaded, ReadOnlySettings::FromFile) << "request " << failing;
  };
  run(0);
  EXPECT_EQ(fields(), fromFile);
  const int requests = fakeMemory.requests;
  ASSERT_GE(requests, 3);  // the file, its lines, and the long GenFreq value
  int defaulted = 0;
  for (int failing = 1; failing <= requests; ++failing) {
    run(failing);
    const Fields got = fields();
    if (got == kDefaults) ++defaulted;
    else EXPECT_EQ(got, fromFile) << "request " << failing;
  }
  EXPECT_GE(defaulted, 3) << "the file's bytes, its lines and the long value each fall back to the defaults";

  resetFakePlatform();
  fillWithOthers();
  fake.files[kName].content = content;
  fakeMemory.limitBytes = content.size() - 1;  // the file alone is too large to hold
  std::string reason;
  ReadOnlySettings loaded;
  {
    WatchedMemory watched;
    loaded = loadSettingsReadOnly(kName, &reason);
  }
  EXPECT_EQ(loaded, ReadOnlySettings::FromFile);
  EXPECT_EQ(fields(), kDefaults);
}

}  // namespace
