// What the sender lets through before it opens a port: settings that give a
// step, frequencies the word can carry, the alias warning, and lists read
// line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/tuning_word.h"
#include "tools/dialects/frequency_check.h"
#include "tools/send/frequency_list.h"

namespace {

TEST(SendChecks, SettingsWithoutAFiniteStepAboveZeroNameTheSetting) {
  struct Case {
    int32_t GenFreq, Cycle, AccumLen;
    const char* reason;  // a part; nullptr: usable
  } const cases[] = {
      {20000000, 10, 32, nullptr},
      {20000000, 10, 24, nullptr},
      {20000000, 10, 16, nullptr},
      {1, INT32_MAX, 32, nullptr},
      {-20000000, -10, 32, nullptr},  // a positive step, as the panel computes it
      {20000000, 0, 32, "Cycle = 0 gives no step"},
      {0, 0, 32, "Cycle = 0 gives no step"},
      {0, 10, 32, "GenFreq = 0 gives a step of 0 Hz"},
      {-20000000, 10, 32, "GenFreq = -20000000 is below 0"},
      {20000000, -10, 24, "Cycle = -10 is below 0"},
  };
  for (const Case& c : cases) {
    const std::string reason = unusableStepReason(c.GenFreq, c.Cycle, c.AccumLen);
    if (c.reason == nullptr) {
      EXPECT_EQ(reason, "") << c.GenFreq << " " << c.Cycle;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.GenFreq << " " << c.Cycle << ": " << reason;
    }
  }
  EXPECT_EQ(accumLenNote(32), "");
  EXPECT_EQ(accumLenNote(24), "");
  EXPECT_EQ(accumLenNote(31), "AccumLen = 31 is taken as 32, as the panel takes every value but 24");
  EXPECT_NE(accumLenNote(0).find("AccumLen = 0 is taken as 32"), std::string::npos);
}

// The edges of the range: 0 and the frequency of the largest word, for a
// 32-bit and a 24-bit word; just past either end is refused with the range.
TEST(SendChecks, AFrequencyIsInRangeFromZeroToTheLargestWordsFrequency) {
  std::string error;
  const double step32 = computeFreqStep(20000000, 10, 32);
  const double top32 = 4294967295.0 * step32;
  EXPECT_TRUE(checkFrequencyInRange("FREQ", 0, 32, step32, &error));
  EXPECT_TRUE(checkFrequencyInRange("FREQ", top32, 32, step32, &error));
  EXPECT_TRUE(checkFrequencyInRange("FREQ", 1999999, 32, step32, &error));
  EXPECT_FALSE(checkFrequencyInRange("FREQ", 2000000, 32, step32, &error));
  EXPECT_EQ(error, "FREQ 2000000 Hz is out of range: the word carries 0 to 1999999.9995343387 Hz with these settings "
                   "(32-bit word, step 0.00046566128730773926 Hz)");
  EXPECT_FALSE(checkFrequencyInRange("START", -5, 32, step32, &error));
  EXPECT_EQ(error.find("START -5 Hz is out of range"), 0u) << error;
  EXPECT_FALSE(checkFrequencyInRange("FREQ", -1e-300, 32, step32, &error));

  // AccumLen 24: the word must fit 24 bits (25 bits would wrap at the generator).
  const double step24 = computeFreqStep(20000000, 10, 24);
  EXPECT_TRUE(checkFrequencyInRange("FREQ", 16777215 * step24, 24, step24, &error));
  EXPECT_FALSE(checkFrequencyInRange("FREQ", 16777216 * step24, 24, step24, &error));
  EXPECT_NE(error.find("0 to 1999999.8807907104 Hz with these settings (24-bit word"), std::string::npos) << error;
  // Any other AccumLen is a 32-bit word, as computeFreqStep takes it.
  EXPECT_TRUE(checkFrequencyInRange("FREQ", 1999999, 16, step32, &error));
}

TEST(SendChecks, TheAliasWarningSaysWhereHalfTheUpdateRateIs) {
  EXPECT_EQ(aliasFrequency(20000000, 10), 1000000);
  EXPECT_EQ(aliasFrequency(20000000, 3), 20000000.0 / 3 / 2);
  EXPECT_EQ(aliasWarning(1500000, 1, 20000000, 10),
            "1500000 Hz is above half the update rate (1000000 Hz, GenFreq / Cycle / 2): the generator puts out an "
            "alias; sent anyway");
  EXPECT_EQ(aliasWarning(1000000.5, 7, 20000000, 10).find("7 frequencies, the first 1000000.5 Hz, are above"), 0u);
}

// A list as a file written by another program: CR LF, blank lines, no
// newline at the end.
struct ListCase {
  std::string content;
  std::vector<double> frequencies;
  std::vector<uint64_t> lines;
};

std::FILE* fileWith(const std::string& content) {
  std::FILE* file = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  return file;
}

TEST(SendChecks, AListHasOneFrequencyPerLine) {
  const ListCase cases[] = {
      {"1000\n2000\n", {1000, 2000}, {1, 2}},
      {"1k\r\n1.5 kHz\r\n$5DC\r\n", {1000, 1500, 1500}, {1, 2, 3}},
      {"\n  \n1e3\n\t\n2M", {1000, 2e6}, {3, 5}},
      {"-5\n", {-5}, {1}},  // read here; the range is checked with the settings
      // A line of blanks longer than any frequency is blank all the same.
      {std::string(5000, ' ') + "\r\n1000\n", {1000}, {2}},
      // The longest text, then its CR LF.
      {std::string(999, '0') + "1\r\n", {1}, {1}},
  };
  for (const ListCase& c : cases) {
    std::FILE* in = fileWith(c.content);
    std::vector<double> frequencies;
    std::vector<uint64_t> lines;
    std::string error;
    EXPECT_TRUE(readFrequencyList(in, "list.txt", &frequencies, &lines, &error)) << error;
    std::fclose(in);
    EXPECT_EQ(frequencies, c.frequencies) << c.content;
    EXPECT_EQ(lines, c.lines) << c.content;
  }
}

TEST(SendChecks, AListLineThatIsNoFrequencyIsNamedByItsNumber) {
  struct Case {
    std::string content;
    const char* error;
  } const cases[] = {
      {"1000\n1,5\n2000\n", "line 2 of list.txt: '1,5' is not understood: ',5' is not a unit"},
      {"1000\n\n\nabc", "line 4 of list.txt: 'abc' is not understood"},
      {"1000 1000\n", "line 1 of list.txt: '1000 1000' is not understood"},
      {"1000\n\r\r\n", "line 2 of list.txt: '<U+000D>' is not understood"},  // a stray CR, made visible
      {"", "no frequency in list.txt"},
      {"\n \r\n", "no frequency in list.txt"},
      {std::string(5000, '1') + "\n", "line 1 of list.txt"},
      {std::string("10\0" "00\n", 6), "line 1 of list.txt"},
      // Past the longest text, what follows still counts: a number far
      // along a line of blanks, and a CR inside the line after the longest
      // text, are refused, never skipped or cut into a number.
      {std::string(2000, ' ') + "1000\n", "line 1 of list.txt"},
      {std::string(999, '0') + "1\rabc\n", "line 1 of list.txt"},
  };
  for (const Case& c : cases) {
    std::FILE* in = fileWith(c.content);
    std::vector<double> frequencies;
    std::vector<uint64_t> lines;
    std::string error;
    EXPECT_FALSE(readFrequencyList(in, "list.txt", &frequencies, &lines, &error)) << c.content;
    std::fclose(in);
    EXPECT_EQ(error.find(c.error), 0u) << error;
  }
}

// A list as Notepad and Excel save it: UTF-8 with or without a byte-order
// mark, "Unicode" (UTF-16 little endian) and "Unicode big endian", each with
// its mark, CR LF line ends.
std::string utf16(bool little, std::u16string_view text) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

TEST(SendChecks, AListIsReadInEachEncodingNotepadSaves) {
  const std::u16string text = u"1000\r\n1.5 kHz\r\n\r\n2k\r\n";
  const struct {
    const char* name;
    std::string content;
  } files[] = {
      {"UTF-8", "1000\r\n1.5 kHz\r\n\r\n2k\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "1000\r\n1.5 kHz\r\n\r\n2k\r\n"},
      {"UTF-16 little endian", utf16(true, text)},
      {"UTF-16 big endian", utf16(false, text)},
      {"UTF-16 without a last line end", utf16(true, u"1000\r\n1.5 kHz\r\n\r\n2k")},
  };
  for (const auto& file : files) {
    std::FILE* in = fileWith(file.content);
    std::vector<double> frequencies;
    std::vector<uint64_t> lines;
    std::string error;
    EXPECT_TRUE(readFrequencyList(in, "list.txt", &frequencies, &lines, &error)) << file.name << ": " << error;
    std::fclose(in);
    EXPECT_EQ(frequencies, (std::vector<double>{1000, 1500, 2000})) << file.name;
    EXPECT_EQ(lines, (std::vector<uint64_t>{1, 2, 4})) << file.name;
  }
}

TEST(SendChecks, AListLineIsShownAsItReadsWithWhatPrintsAsNothingMadeVisible) {
  const struct {
    std::string content;
    std::string error;
  } cases[] = {
      {utf16(true, u"1000\r\n1,5\r\n"), "line 2 of list.txt: '1,5' is not understood"},
      {utf16(false, u"500\r\nтысяча\r\n"), u8"line 2 of list.txt: 'тысяча' is not understood"},
      // A second mark, where two files were put together, and a zero-width
      // space, are named.
      {"\xEF\xBB\xBF" "1000\n\xEF\xBB\xBF" "2000\n", "line 2 of list.txt: '<U+FEFF>2000' is not understood"},
      {"1\xE2\x80\x8B" "000\n", "line 1 of list.txt: '1<U+200B>000' is not understood"},
      // UTF-16 saved without its mark: its zeros are shown.
      {std::string("1\0" "0\0\n\0", 6), "line 1 of list.txt: '1<U+0000>0<U+0000>' is not understood"},
      // A last byte left over from an odd length is U+FFFD, as in wavedesk.ini.
      {utf16(true, u"1000\r\n2000") + "7", u8"line 2 of list.txt: '2000\uFFFD' is not understood"},
  };
  for (const auto& c : cases) {
    std::FILE* in = fileWith(c.content);
    std::vector<double> frequencies;
    std::vector<uint64_t> lines;
    std::string error;
    EXPECT_FALSE(readFrequencyList(in, "list.txt", &frequencies, &lines, &error)) << c.error;
    std::fclose(in);
    EXPECT_EQ(error.find(c.error), 0u) << error;
  }
}

}  // namespace
