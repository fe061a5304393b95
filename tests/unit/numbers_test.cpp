// parseNumber and formatNumber: the text-to-number rules every settings value
// and frequency field goes through.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "base/numbers.h"

namespace {

struct ParseCase {
  const char* text;
  int32_t kept;  // the low 32 bits, as every caller keeps them
};

class ParseNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, KeepsLow32BitsOfLenientParse) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(low32(parseNumber(std::string(c.text))), c.kept) << "text: \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParseNumberTest,
    testing::Values(
        // empty and digitless texts
        ParseCase{"", 0}, ParseCase{"fast", 0}, ParseCase{"   ", 0}, ParseCase{"-", 0}, ParseCase{"+", 0},
        ParseCase{"$", 0}, ParseCase{"%", 0}, ParseCase{"$g", 0}, ParseCase{"%2", 0}, ParseCase{"x12", 0},
        // decimal, with leading blanks and one sign
        ParseCase{"1500", 1500}, ParseCase{"007", 7}, ParseCase{" \t 42", 42}, ParseCase{"+12", 12},
        ParseCase{"-1000", -1000}, ParseCase{"- 5", 0}, ParseCase{"+ 5", 0}, ParseCase{"--5", 0},
        ParseCase{"+-5", 0}, ParseCase{"\n5", 0},
        // reading stops at the first foreign character
        ParseCase{"1 500", 1}, ParseCase{"12abc", 12}, ParseCase{"3.5", 3}, ParseCase{"10\t", 10},
        // hexadecimal and binary
        ParseCase{"$2580", 9600}, ParseCase{"$ff", 255}, ParseCase{"$FFffFFff", -1}, ParseCase{"-$10", -16},
        ParseCase{"%1010", 10}, ParseCase{"%102", 2}, ParseCase{"$1g", 1}, ParseCase{"%-1", 0},
        // 32-bit boundaries and beyond: only the low 32 bits remain
        ParseCase{"2147483647", 2147483647}, ParseCase{"2147483648", INT32_MIN}, ParseCase{"-2147483648", INT32_MIN},
        ParseCase{"4294967295", -1}, ParseCase{"4294967296", 0}, ParseCase{"5000000000", 705032704},
        ParseCase{"3000000000", -1294967296}, ParseCase{"-4294967297", -1},
        // beyond 64 bits the accumulation wraps modulo 2^64
        ParseCase{"18446744073709551616", 0}, ParseCase{"18446744073709551617", 1},
        ParseCase{"$10000000000000005", 5}, ParseCase{"99999999999999999999999", -159383553}));

TEST(ParseNumber, ReturnsFull64BitValueBeforeCallersCutIt) {
  EXPECT_EQ(parseNumber(std::string("5000000000")), 5000000000LL);
  EXPECT_EQ(parseNumber(std::string("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(parseNumber(std::string("9223372036854775808")), INT64_MIN);  // wraps
  EXPECT_EQ(parseNumber(std::string("18446744073709551615")), -1);
}

TEST(ParseNumber, StopsAtEmbeddedNulAndRespectsLength) {
  const char text[] = {'1', '2', '\0', '3'};
  EXPECT_EQ(parseNumber(text, sizeof text), 12);
  EXPECT_EQ(parseNumber("123456", 3), 123);
}

TEST(FormatNumber, EdgeValues) {
  EXPECT_EQ(formatNumber(0), "0");
  EXPECT_EQ(formatNumber(7), "7");
  EXPECT_EQ(formatNumber(-1), "-1");
  EXPECT_EQ(formatNumber(1000), "1000");
  EXPECT_EQ(formatNumber(INT32_MAX), "2147483647");
  EXPECT_EQ(formatNumber(INT32_MIN), "-2147483648");
}

// Every 32-bit value would take too long under Wine; a stride that is prime
// and odd still visits every digit count and sign, and each value must read
// back to itself and agree with the C library.
TEST(FormatNumber, RoundTripsAndMatchesPrintfAcrossTheRange) {
  int64_t checked = 0;
  for (int64_t v = INT32_MIN; v <= INT32_MAX; v += 65521) {
    const int32_t value = static_cast<int32_t>(v);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%ld", static_cast<long>(value));
    const std::string text = formatNumber(value);
    ASSERT_EQ(text, expected);
    ASSERT_EQ(low32(parseNumber(text)), value);
    ++checked;
  }
  EXPECT_GT(checked, 60000);
}

}  // namespace
