// A frequency text read whole into binary64 hertz, or refused with what was
// not understood. Expected values of the hard cases are Python's float() of
// the same text (correctly rounded, half to even), written as hex literals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/common/frequency_text.h"

namespace {

struct ReadCase {
  const char* text;
  double hz;
};

double read(const std::string& text) {
  double hz = -12345;
  std::string why;
  EXPECT_TRUE(readFrequencyHz(text, &hz, &why)) << '"' << text << "\": " << why;
  return hz;
}

// Bit for bit: 0.0 and -0.0 differ, and EXPECT_EQ on doubles would hide that.
void expectSameBits(double got, double expected, const char* text) {
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << '"' << text << "\" read " << got << ", not " << expected;
}

TEST(FrequencyText, ReadsNumbersUnitsAndThePanelsBases) {
  const ReadCase cases[] = {
      {"1000", 1000}, {"007", 7}, {"1.5", 1.5}, {".5", 0.5}, {"2.", 2}, {"+5", 5}, {"-5", -5},
      {"1e6", 1e6}, {"1E6", 1e6}, {"2.5e-3", 0.0025}, {"25e+2", 2500},
      {"1k", 1000}, {"1K", 1000}, {"1.5k", 1500}, {"1.5 kHz", 1500}, {"1.5kHz", 1500}, {"1.5 KHZ", 1500},
      {"1.5\tkhz", 1500}, {"1.5kHZ", 1500}, {"1.5 KhZ", 1500}, {"2M", 2e6}, {"2 MHz", 2e6}, {"2 Mhz", 2e6}, {"2 MHZ", 2e6}, {"2MhZ", 2e6}, {"1000 Hz", 1000},
      {"1000hz", 1000}, {"1000 HZ", 1000}, {"1e-3 kHz", 1}, {"  1000  ", 1000}, {"\t1 k\t", 1000},
      {"$5DC", 1500}, {"$5dc", 1500}, {" -$10", -16}, {"%1010", 10}, {"+%1", 1}, {"$0", 0},
      {"%111111111111111111111111111111111", 8589934591.0},  // 33 bits
      {"$FFFFFFFFFFFFFFFFF", 0x1p68},  // 17 hex digits, rounded to nearest
      {"0", 0}, {"-0", 0}, {"-0.0e5", 0}, {"0e999999999999999", 0},
  };
  for (const ReadCase& c : cases) expectSameBits(read(c.text), c.hz, c.text);
}

TEST(FrequencyText, DecimalsAreCorrectlyRoundedHalfToEven) {
  const ReadCase cases[] = {
      {"9007199254740993", 0x1p53},             // a tie: to the even 2^53
      {"9007199254740995", 0x1.0000000000002p53},  // a tie: up, to the even one
      {"0.1", 0x1.999999999999ap-4},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // exactly half an ulp above 1
      {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p0},  // just past it
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
      {"1.7976931348623157e308", 0x1.fffffffffffffp1023},
      {"123456789012345678901234567890e-25", 0x1.81cd6e63c53d7p13},
      {"0.000000000000000000000000000000000000001234567890123456789e39", 0x1.3c0ca428c59fbp0},
  };
  for (const ReadCase& c : cases) expectSameBits(read(c.text), c.hz, c.text);
}

// A unit moves the decimal exponent before the one conversion: multiplying
// the converted number by 1e3 or 1e6 would round twice and miss these.
TEST(FrequencyText, AUnitScalesTheExactValueNotTheRoundedOne) {
  const ReadCase cases[] = {
      {"1.001 MHz", 1001000.0},  // 1.001 * 1e6 is 1000999.9999999999
      {"1.001M", 1001000.0},
      {"1.0000000000000001110223024625156540423631668090820312500001 kHz", 0x1.f400000000001p9},
      {"1.5 kHz", 1500.0},
  };
  for (const ReadCase& c : cases) expectSameBits(read(c.text), c.hz, c.text);
}

struct RefusedCase {
  const char* text;
  const char* why;  // a part of the reason
};

TEST(FrequencyText, EverythingElseIsRefusedWithWhatWasNotUnderstood) {
  const RefusedCase cases[] = {
      {"", "no number"}, {"   ", "no number"}, {"abc", "'abc' is not a number"}, {"nan", "'nan' is not a number"},
      {"NaN", "is not a number"}, {"inf", "'inf' is not a number"}, {"-infinity", "is not a number"},
      {"kHz", "no number before the unit"}, {"Hz", "no number before the unit"}, {"M", "no number before the unit"},
      {"1,5", "',5' is not a unit"}, {"1,5", "decimal point is '.'"}, {"0x10", "'x10' is not a unit"},
      {"0x10", "written $10"}, {"1 mH", "'mH' is not a unit"}, {"mHz", "no number before the unit"},
      {"1 GHz", "'GHz' is not a unit"}, {"1 kHz x", "'kHz x' is not a unit"}, {"1k5", "'k5' is not a unit"},
      {"12abc", "'abc' is not a unit"}, {"1000 Hz Hz", "is not a unit"}, {"1e", "exponent after 'e' has no digits"},
      {"1e+", "has no digits"}, {"1E k", "has no digits"}, {"1 e3", "'e3' is not a unit"}, {".", "'.' is not a number"},
      {"-", "after the sign"}, {"- 5", "after the sign"}, {"--5", "'-5' is not a number"}, {"+-5", "is not a number"},
      {"--", "is not a number"}, {"$", "no hexadecimal digit"}, {"%", "no binary digit"}, {"$5DC Hz", "' ' is not a hex"},
      {"$5g", "'g' is not a hexadecimal digit"}, {"%102", "'2' is not a binary digit"}, {"$1.8", "'.' is not a hex"},
      {"$1p4", "'p' is not a hex"}, {"1e400", "too large"}, {"99e99999999999999999999", "too large"},
      {"1e-400", "too close to 0"}, {"0.0001e-320", "too close to 0"}, {"-1e400", "too large"},
      {"1 1", "'1' is not a unit"},
      {"1\n", "is not a unit"}, {"1\r", "is not a unit"},
  };
  for (const RefusedCase& c : cases) {
    double hz = 77;
    std::string why;
    EXPECT_FALSE(readFrequencyHz(c.text, &hz, &why)) << '"' << c.text << '"';
    EXPECT_EQ(hz, 77) << '"' << c.text << "\" changed the value";
    EXPECT_NE(why.find(c.why), std::string::npos) << '"' << c.text << "\" gave: " << why;
  }
}

// In SI a small m is milli ("one step is 0.47 mHz"), to SCPI it is mega: a
// command line written for either reading must not be taken in the other.
TEST(FrequencyText, ASmallMIsRefusedInEverySpellingWithBothReadingsNamed) {
  const RefusedCase cases[] = {
      {"1mHz", "mHz"}, {"1 mhz", "mhz"}, {"1mHZ", "mHZ"}, {"1 mhZ", "mhZ"}, {"1m", "m"}, {"1 m", "m"},
      {"+2.5e3\tmHz ", "mHz"},
  };
  for (const RefusedCase& c : cases) {
    double hz = 77;
    std::string why;
    EXPECT_FALSE(readFrequencyHz(c.text, &hz, &why)) << '"' << c.text << '"';
    EXPECT_EQ(hz, 77) << '"' << c.text << '"';
    EXPECT_EQ(why, "'" + std::string(c.why) +
                       "' could be millihertz or megahertz: write MHz for megahertz, or the number in Hz")
        << '"' << c.text << '"';
  }
}

TEST(FrequencyText, VeryLongTextsAreReadOrRefusedWhole) {
  double hz = 0;
  std::string why;
  // 300 hexadecimal digits are past binary64; 999 decimal zeros and a 1 read exactly.
  EXPECT_FALSE(readFrequencyHz("$1" + std::string(300, '0'), &hz, &why));
  EXPECT_NE(why.find("too large"), std::string::npos) << why;
  expectSameBits(read(std::string(998, '0') + "15"), 15, "998 zeros and 15");
  expectSameBits(read("0." + std::string(400, '0') + "1e402"), 10, "0.(400 zeros)1e402");
  EXPECT_FALSE(readFrequencyHz(std::string(kLongestFrequencyText + 1, '1'), &hz, &why));
  EXPECT_NE(why.find("longer than"), std::string::npos) << why;
}

}  // namespace
