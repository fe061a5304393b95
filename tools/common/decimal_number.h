#pragma once
// The decimal number that both of the sender's text readers take (the
// command line's frequencies and SCPI's numeric data): digits with an
// optional point and an optional exponent, and its one conversion to
// binary64. Each reader keeps its own signs, units and messages.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct DecimalNumber {
  std::string_view mantissa;  // the digits and the point as written ("1.5", ".5", "2.")
  int64_t exponent;           // what follows E, held at a bound far past binary64's range
  std::size_t end;            // where the text after the number begins (a unit, blanks)
};

enum class DecimalScan {
  Number,
  NoDigits,               // no digit before or after the point
  ExponentWithoutDigits,  // an E (with or without a sign) and no digit after it
};

// Reads the decimal number at the start of `text` (no sign: the readers take
// their own), up to the first character that cannot continue it.
DecimalScan scanDecimal(std::string_view text, DecimalNumber* number);

enum class DecimalValue { Value, TooLarge, TooSmall };

// The binary64 value nearest to mantissa x 10^(exponent + unitExponent),
// ties to even: the unit moves the decimal exponent, so "1.001" with 6 is the
// number nearest 1001000, in one rounding. TooLarge or TooSmall, with `value`
// untouched, where binary64 holds no such number but infinity or 0.
DecimalValue decimalToBinary64(const DecimalNumber& number, int unitExponent, double* value);
