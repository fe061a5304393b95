// The files a user names, by paths with letters outside the 8-bit code page
// (a Cyrillic folder, as a Russian user's C:\Users\Иван is): read, written,
// refused for the right reason. Cross-built, this runs under Wine with the
// English code page, where the 8-bit functions cannot name such a path at all;
// the files are looked at independently, by std::filesystem's own names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "tools/common/named_files.h"
#include "tools/common/whole_file.h"
#include "tools/send/file_trouble.h"
#include "tools/send/frequency_list.h"
#include "tools/send/settings_reading.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, its name in Cyrillic, made and emptied by the
// file system's wide names.
class CyrillicFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / fs::u8path(u8"Лаборатория-Иван");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A path in the folder, in UTF-8 as the sender holds it.
  std::string path(const char* name) const { return (folder_ / fs::u8path(name)).u8string(); }
  fs::path fsPath(const char* name) const { return folder_ / fs::u8path(name); }

  void write(const char* name, const std::string& bytes) const {
    std::ofstream(fsPath(name), std::ios::binary) << bytes;
  }

  fs::path folder_;
};

TEST_F(CyrillicFolder, SettingsAreReadFromIt) {
  write("wavedesk.ini", "GenFreq = 30000000\r\nPort = COM7\r\n");
  const SenderSettings named = readSenderSettings(path("wavedesk.ini"), "wavedesk.ini", "");
  ASSERT_TRUE(named.read) << named.reason;
  EXPECT_EQ(named.path, path("wavedesk.ini"));
  EXPECT_EQ(appState.GenFreq, 30000000);
  // The panel's own file, found beside the program in such a folder.
  appState.GenFreq = 0;
  const SenderSettings home = readSenderSettings("", path("none-here.ini"), path("wavedesk.ini"));
  ASSERT_TRUE(home.read) << home.reason;
  EXPECT_EQ(home.source, SettingsSource::PanelHome);
  EXPECT_EQ(appState.GenFreq, 30000000);
  const SenderSettings missing = readSenderSettings(path(u8"нет.ini"), "wavedesk.ini", "");
  EXPECT_FALSE(missing.read);
  EXPECT_FALSE(missing.reason.empty());
}

TEST_F(CyrillicFolder, AListIsReadFromItAndItsTroublesAreNamed) {
  write(u8"частоты.txt", "1000\r\n2k\r\n");
  std::FILE* in = openNamedFile(path(u8"частоты.txt"), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<double> frequencies;
  std::vector<uint64_t> lines;
  std::string error;
  EXPECT_TRUE(readFrequencyList(in, "list", &frequencies, &lines, &error)) << error;
  std::fclose(in);
  EXPECT_EQ(frequencies, (std::vector<double>{1000, 2000}));
  EXPECT_EQ(openNamedFile(path(u8"нет.txt"), "rb"), nullptr);
  EXPECT_EQ(fileTrouble(path(u8"нет.txt")), std::strerror(ENOENT));
  fs::create_directory(fsPath(u8"папка"));
  EXPECT_EQ(fileTrouble(path(u8"папка")), std::strerror(EISDIR));
  EXPECT_EQ(namedFileKind(path(u8"частоты.txt")), NamedFileKind::PlainFile);
  EXPECT_TRUE(removeNamedFile(path(u8"частоты.txt")));
  EXPECT_FALSE(fs::exists(fsPath(u8"частоты.txt")));
}

TEST_F(CyrillicFolder, AnOutputFileIsWrittenWholeUnderItsOwnName) {
  std::string reason;
  ASSERT_TRUE(writeWholeFile(path(u8"отклик.csv"), "hz\n1\n", &reason)) << reason;
  ASSERT_TRUE(writeWholeFile(path(u8"отклик.csv"), "hz\n2\n", &reason)) << reason;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().u8string());
  EXPECT_EQ(names, std::vector<std::string>{u8"отклик.csv"});
  std::ifstream in(fsPath(u8"отклик.csv"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hz\n2\n");
}

}  // namespace
