// The sender's settings reading on real files, through the panel's loading
// code and the sender's read-only file seam: the panel's values, and the file
// never written, created or held.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <direct.h>
#include <sys/utime.h>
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

const char kFile[] = "send-settings-test.ini";
constexpr long kOldTime = 978307200;  // 2001-01-01

void writeFile(const char* path, const std::string& bytes) {
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  utimbuf times{kOldTime, kOldTime};
  utime(path, &times);
}

bool exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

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

long modified(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? static_cast<long>(info.st_mtime) : -1;
}

void makeFolder(const char* path) {
#ifdef _WIN32
  _mkdir(path);
#else
  mkdir(path, 0755);
#endif
}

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

TEST_F(SenderSettingsTest, ReadsThePanelsValuesAndLeavesTheFileAsItWas) {
  // Lenient numbers, a key in other letter case, Port of five characters,
  // a comment and a group header: the panel's rules, and a file a rewrite
  // would change.
  const std::string bytes =
      "; bench generator\r\nport = COM12\r\nBaudRate=$4B00\r\nGenFreq = 5000000000\r\n\r\nCycle = 1 0\r\n"
      "AccumLen = 24\r\n[Other]\r\nBaudRate = 300\r\n";
  writeFile(kFile, bytes);
  ASSERT_TRUE(readPanelSettings(kFile, false));
  EXPECT_FALSE(settingsFileWasMissing());
  EXPECT_EQ(serialPortName(), "COM12");
  EXPECT_EQ(appState.BaudRate, 19200);
  EXPECT_EQ(appState.GenFreq, 705032704);
  EXPECT_EQ(appState.Cycle, 1);
  EXPECT_EQ(appState.AccumLen, 24);
  EXPECT_EQ(appState.FreqStep, computeFreqStep(705032704, 1, 24));
  EXPECT_EQ(fileBytes(kFile), bytes);
  EXPECT_EQ(modified(kFile), kOldTime);
}

TEST_F(SenderSettingsTest, KeysMissingFromTheFileTakeThePanelsDefaults) {
  writeFile(kFile, "Cycle = 20\r\n");
  ASSERT_TRUE(readPanelSettings(kFile, false));
  EXPECT_EQ(serialPortName(), "COM1");
  EXPECT_EQ(appState.BaudRate, 9600);
  EXPECT_EQ(appState.GenFreq, 20000000);
  EXPECT_EQ(appState.Cycle, 20);
  EXPECT_EQ(appState.AccumLen, 32);
  EXPECT_EQ(fileBytes(kFile), "Cycle = 20\r\n");
  EXPECT_EQ(modified(kFile), kOldTime);
}

TEST_F(SenderSettingsTest, AMissingFileInTheDefaultPlaceGivesTheDefaultsAndIsNotCreated) {
  ASSERT_TRUE(readPanelSettings(kFile, true));
  EXPECT_TRUE(settingsFileWasMissing());
  EXPECT_EQ(serialPortName(), "COM1");
  EXPECT_EQ(appState.BaudRate, 9600);
  EXPECT_EQ(appState.FreqStep, computeFreqStep(20000000, 10, 32));
  EXPECT_FALSE(exists(kFile));
}

TEST_F(SenderSettingsTest, AFileNamedThatIsMissingOrAFolderIsAnError) {
  EXPECT_FALSE(readPanelSettings(kFile, false));
  EXPECT_FALSE(exists(kFile));
  makeFolder(kFile);
  EXPECT_FALSE(readPanelSettings(kFile, false));
  EXPECT_FALSE(readPanelSettings(kFile, true)) << "a folder is not a missing file";
}

TEST_F(SenderSettingsTest, AnEmptyValueIsUsedAsThePanelUsesIt) {
  writeFile(kFile, "Port =\r\nBaudRate =\r\n");
  ASSERT_TRUE(readPanelSettings(kFile, false));
  EXPECT_EQ(serialPortName(), "");
  EXPECT_EQ(appState.BaudRate, 0);
}

}  // namespace
