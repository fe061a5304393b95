// The sender's settings reading on real files, through the settings
// library's read-only loading and its real read-only file: the panel's
// values, the system's reason where a file cannot be read, and the file never
// written, created or held.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <direct.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <unistd.h>
#include <utime.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/tuning_word.h"
#include "tools/send/settings_reading.h"

namespace {

// Runs the sender's settings reading against real files in the working directory and checks what
// lands in the shared appState. Each test puts a file, a folder or nothing at a path, calls
// readPanelSettings or readSenderSettings, then compares the state, the reported reason and the
// path on disk. Files are given an old modification time when written, so a later write shows even
// if the bytes come out the same. The fixture resets appState and clears this one path around each
// test; the last test only works out a folder from path texts.
const char kFile[] = "send-settings-test.ini";
constexpr long kOldTime = 978307200;  // 2001-01-01

// Binary mode keeps the \r\n as given on Windows too, so fileBytes can compare exactly. The time
// is set after fclose, since flushing the data would move it again. A failed ASSERT returns from
// this helper only, not from the test that called it.
void writeFile(const char* path, const std::string& bytes) {
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  utimbuf times{kOldTime, kOldTime};
  utime(path, &times);
}

// True for a folder or a pipe as well as for a file.
bool exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string fileBytes(const char* path) {
  std::string out;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// Gives -1 when the path cannot be examined, which never equals kOldTime.
long modified(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? static_cast<long>(info.st_mtime) : -1;
}

#ifdef _WIN32
// The system's text for an error, as FormatMessage gives it, without its line end.
std::string systemMessage(DWORD error) {
  char text[512] = {};
  // Without the ignore-inserts flag, a message holding %1 would look for arguments, and none are
  // passed. On failure the length is 0 and the message comes out empty.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}
#endif

void makeFolder(const char* path) {
#ifdef _WIN32
  _mkdir(path);
#else
  mkdir(path, 0755);
#endif
}

// Tests leave a file, a pipe or a folder at kFile, so both remove and rmdir are tried and their
// failures ignored. Clearing before as well as after covers a run that was cut short.
class SenderSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    std::remove(kFile);
    rmdir(kFile);
  }
  void TearDown() override {
    std::remove(kFile);
    rmdir(kFile);
  }
};

// The values as read: $4B00 is hexadecimal for 19200, "1 0" stops at the space and gives 1, and
// the BaudRate of 300 under [Other] does not replace the earlier one.
TEST_F(SenderSettingsTest, ReadsThePanelsValuesAndLeavesTheFileAsItWas) {
  // Lenient numbers, a key in other letter case, Port of five characters,
  // a comment and a group header: the panel's rules, and a file a rewrite
  // would change.
  const std::string bytes =
      "; bench generator\r\nport = COM12\r\nBaudRate=$4B00\r\nGenFreq = 5000000000\r\n\r\nCycle = 1 0\r\n"
      "AccumLen = 24\r\n[Other]\r\nBaudRate = 300\r\n";
  writeFile(kFile, bytes);
  const SettingsReading reading = readPanelSettings(kFile, false);
  ASSERT_TRUE(reading.read) << reading.reason;
  EXPECT_FALSE(reading.defaultsForMissing);
  EXPECT_EQ(serialPortName(), "COM12");
  EXPECT_EQ(appState.BaudRate, 19200);
  // 5000000000 does not fit 32 bits and wraps: 5000000000 - 4294967296 = 705032704.
  EXPECT_EQ(appState.GenFreq, 705032704);
  EXPECT_EQ(appState.Cycle, 1);
  EXPECT_EQ(appState.AccumLen, 24);
  // The step must follow from the values just read, the wrapped GenFreq included.
  EXPECT_EQ(appState.FreqStep, computeFreqStep(705032704, 1, 24));
  EXPECT_EQ(fileBytes(kFile), bytes);
  EXPECT_EQ(modified(kFile), kOldTime);
}

TEST_F(SenderSettingsTest, KeysMissingFromTheFileTakeThePanelsDefaults) {
  writeFile(kFile, "Cycle = 20\r\n");
  ASSERT_TRUE(readPanelSettings(kFile, false).read);
  EXPECT_EQ(serialPortName(), "COM1");
  EXPECT_EQ(appState.BaudRate, 9600);
  EXPECT_EQ(appState.GenFreq, 20000000);
  EXPECT_EQ(appState.Cycle, 20);
  EXPECT_EQ(appState.AccumLen, 32);
  // The defaults go into appState only; they are not added to the file.
  EXPECT_EQ(fileBytes(kFile), "Cycle = 20\r\n");
  EXPECT_EQ(modified(kFile), kOldTime);
}

TEST_F(SenderSettingsTest, AMissingFileInTheDefaultPlaceGivesTheDefaultsAndIsNotCreated) {
  // A value that is no default shows that the missing-file path assigns the defaults and does not
  // merely leave the state alone.
  appState.BaudRate = 1;  // what an earlier reading could have left
  const SettingsReading reading = readPanelSettings(kFile, true);
  ASSERT_TRUE(reading.read);
  EXPECT_TRUE(reading.defaultsForMissing);
  EXPECT_EQ(serialPortName(), "COM1");
  EXPECT_EQ(appState.BaudRate, 9600);
  EXPECT_EQ(appState.FreqStep, computeFreqStep(20000000, 10, 32));
  EXPECT_FALSE(exists(kFile));
}

// The reason is the system's own, in its own words on each platform.
TEST_F(SenderSettingsTest, AFileNamedThatIsMissingOrAFolderIsAnErrorWithTheSystemsReason) {
#ifdef _WIN32
  const std::string missing = systemMessage(ERROR_FILE_NOT_FOUND);
  const std::string folder = systemMessage(ERROR_ACCESS_DENIED);
#else
  const std::string missing = "No such file or directory";
  const std::string folder = "Is a directory";
#endif
  // With false as the second argument the file counts as named by the user, so its absence is an
  // error and no defaults are reported.
  SettingsReading reading = readPanelSettings(kFile, false);
  EXPECT_FALSE(reading.read);
  EXPECT_FALSE(reading.defaultsForMissing);
  EXPECT_EQ(reading.reason, missing);
  EXPECT_FALSE(exists(kFile));
  makeFolder(kFile);
  // Only absence is forgiven in the default place; a folder there fails with the same reason as a
  // named one.
  for (bool defaultPlace : {false, true}) {
    reading = readPanelSettings(kFile, defaultPlace);
    EXPECT_FALSE(reading.read) << "a folder is not a missing file";
    EXPECT_FALSE(reading.defaultsForMissing);
    EXPECT_EQ(reading.reason, folder);
  }
}

#ifndef _WIN32
TEST_F(SenderSettingsTest, ADeviceOrAPipeIsNoSettingsFile) {
  // Were the pipe not made, the reading below would meet a missing file and test something else.
  ASSERT_EQ(mkfifo(kFile, 0600), 0);
  SettingsReading reading = readPanelSettings(kFile, true);  // a FIFO with no writer: must not wait for one
  EXPECT_FALSE(reading.read);
  EXPECT_EQ(reading.reason, "not a plain file");
  // Read as a file, /dev/null would look like empty settings and give the defaults without a word.
  reading = readPanelSettings("/dev/null", false);
  EXPECT_FALSE(reading.read);
  EXPECT_EQ(reading.reason, "not a plain file");
}
#endif

// The places the sender looks in, each file with a Cycle of its own.
enum class Place { Nothing, File, Folder };
// The same name as kFile, so the fixture clears it; kHere and kHome are cleared by the test that
// uses them.
const char kNamed[] = "send-settings-test.ini";
const char kHere[] = "send-settings-here.ini";
const char kHome[] = "send-settings-home.ini";

// Clears whatever an earlier case left, file or folder, before making the new one. The cycle text
// matters only for Place::File.
void put(const char* path, Place what, const char* cycle) {
  std::remove(path);
  rmdir(path);
  if (what == Place::File) writeFile(path, std::string("Cycle = ") + cycle + "\r\n");
  if (what == Place::Folder) makeFolder(path);
}

TEST_F(SenderSettingsTest, TheSenderReadsTheNamedFileElseThisFoldersElseThePanelsElseTheDefaults) {
  struct Case {
    bool named;
    Place here, home;
    bool homeKnown;  // false: no panel's place (no HOME)
    bool read;
    SettingsSource source;
    // Expected even when reading fails, so that the caller can tell which file was at fault.
    const char* path;
    // Stays 0 in the rows that fail, where it is not compared.
    int32_t cycle;  // 10: the panel's default
  } cases[] = {
      {true, Place::File, Place::File, true, true, SettingsSource::Named, kNamed, 13},
      {false, Place::File, Place::File, true, true, SettingsSource::ThisFolder, kHere, 11},
      {false, Place::Nothing, Place::File, true, true, SettingsSource::PanelHome, kHome, 12},
      {false, Place::Nothing, Place::Nothing, true, true, SettingsSource::Defaults, "", 10},
      {false, Place::Nothing, Place::File, false, true, SettingsSource::Defaults, "", 10},
      // Something unreadable is said, never passed over for the next place.
      {false, Place::Folder, Place::File, true, false, SettingsSource::ThisFolder, kHere, 0},
      {false, Place::Nothing, Place::Folder, true, false, SettingsSource::PanelHome, kHome, 0},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(number++));
    put(kNamed, c.named ? Place::File : Place::Nothing, "13");
    put(kHere, c.here, "11");
    put(kHome, c.home, "12");
    // 99 is in none of the files and is not the default, so a leftover cannot pass for a reading.
    appState.Cycle = 99;  // what an earlier reading could have left
    const SenderSettings got = readSenderSettings(c.named ? kNamed : "", kHere, c.homeKnown ? kHome : "");
    EXPECT_EQ(got.read, c.read) << got.reason;
    EXPECT_EQ(got.source, c.source);
    EXPECT_EQ(got.path, c.path);
    if (c.read) {
      EXPECT_EQ(appState.Cycle, c.cycle);
      // The files set Cycle alone, so GenFreq and AccumLen must be at their defaults, 20000000 and
      // 32.
      EXPECT_EQ(appState.FreqStep, computeFreqStep(20000000, c.cycle, 32));
    } else {
      EXPECT_FALSE(got.reason.empty());
    }
    // Also holds where homeKnown is false: the file is there, goes unread and must remain.
    EXPECT_EQ(exists(kHome), c.home != Place::Nothing) << "the panel's file is only ever read";
    EXPECT_EQ(exists(kHere), c.here != Place::Nothing);
  }
  // A file named that is missing is an error, though this folder has one.
  put(kNamed, Place::Nothing, "");
  put(kHere, Place::File, "11");
  // kHere could be read at this point, so a fall-through to the next place would show as a success
  // with Cycle 11.
  const SenderSettings got = readSenderSettings(kNamed, kHere, kHome);
  EXPECT_FALSE(got.read);
  EXPECT_EQ(got.source, SettingsSource::Named);
  EXPECT_EQ(got.path, kNamed);
  for (const char* path : {kHere, kHome}) put(path, Place::Nothing, "");
}

// A key with nothing after the equals sign differs from a missing key: it gives an empty port and
// 0 baud, not COM1 and 9600.
TEST_F(SenderSettingsTest, AnEmptyValueIsUsedAsThePanelUsesIt) {
  writeFile(kFile, "Port =\r\nBaudRate =\r\n");
  ASSERT_TRUE(readPanelSettings(kFile, false).read);
  EXPECT_EQ(serialPortName(), "");
  EXPECT_EQ(appState.BaudRate, 0);
}

}  // namespace

TEST(SettingsFolder, IsTheFolderOfTheFileReadElseThePanelsElseNone) {
  struct Case {
    SettingsSource source;
    const char* path;
    const char* panelHome;
    bool found;
    const char* folder;
  } cases[] = {
      {SettingsSource::Named, "/srv/bench/gen.ini", "/home/u/wavedesk/wavedesk.ini", true, "/srv/bench/"},
      {SettingsSource::ThisFolder, "wavedesk.ini", "/home/u/wavedesk/wavedesk.ini", true, ""},
      {SettingsSource::PanelHome, "/home/u/wavedesk/wavedesk.ini", "/home/u/wavedesk/wavedesk.ini", true,
       "/home/u/wavedesk/"},
      {SettingsSource::Defaults, "", "/home/u/wavedesk/wavedesk.ini", true, "/home/u/wavedesk/"},
      {SettingsSource::Defaults, "", "C:\\Tools\\wavedesk.ini", true, "C:\\Tools\\"},
      {SettingsSource::Defaults, "", "", false, ""},
  };
  for (const Case& c : cases) {
    // When no folder is found the output must be left as it was, and this marker makes a stray
    // write visible.
    std::string folder = "untouched";
    EXPECT_EQ(settingsFolder(SenderSettings{true, c.source, c.path, "", false}, c.panelHome, &folder), c.found) << c.path;
    EXPECT_EQ(folder, c.found ? c.folder : "untouched") << c.path;
  }
}
