#include "tools/common/decimal_number.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent's digits are read up to a bound far past binary64's range
// (where the value is 0 or infinite whatever the mantissa's length), and the
// power of ten handed to the conversion is held at a smaller one.
constexpr int64_t kExponentDigitsBound = 1000000000000000;
constexpr int64_t kShiftBound = 1000000;

// A mantissa longer than binary64 can tell apart is cut after this many
// significant digits, with a 1 standing for the nonzero rest (a sticky
// digit), so that the rounding stays right.
constexpr std::size_t kKeptDigits = 800;

}  // namespace

DecimalScan scanDecimal(std::string_view text, DecimalNumber* number) {
  std::size_t i = 0;
  bool anyDigit = false;
  for (; i < text.size() && isDigit(text[i]); ++i) anyDigit = true;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i) anyDigit = true;
  }
  if (!anyDigit) return DecimalScan::NoDigits;
  number->mantissa = text.substr(0, i);
  number->exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    const bool negative = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j >= text.size() || !isDigit(text[j])) return DecimalScan::ExponentWithoutDigits;
    for (; j < text.size() && isDigit(text[j]); ++j) {
      if (number->exponent < kExponentDigitsBound) number->exponent = number->exponent * 10 + (text[j] - '0');
    }
    if (negative) number->exponent = -number->exponent;
    i = j;
  }
  number->end = i;
  return DecimalScan::Number;
}

DecimalValue decimalToBinary64(const DecimalNumber& number, int unitExponent, double* value) {
  // The significant digits, without the point; `shift` the power of ten of
  // the last one.
  std::string digits;
  int64_t shift = number.exponent + unitExponent;
  bool afterPoint = false;
  for (char c : number.mantissa) {
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!(digits.empty() && c == '0')) digits += c;
    if (afterPoint) --shift;
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++shift;
  }
  if (digits.empty()) {
    *value = 0.0;
    return DecimalValue::Value;
  }
  if (digits.size() > kKeptDigits) {
    shift += static_cast<int64_t>(digits.size() - kKeptDigits - 1);
    digits.resize(kKeptDigits);
    digits += '1';
  }
  if (shift > kShiftBound) shift = kShiftBound;
  if (shift < -kShiftBound) shift = -kShiftBound;
  // The value is 0.DIGITS times 10^magnitude: its sign tells an overflow
  // from an underflow.
  const int64_t magnitude = shift + static_cast<int64_t>(digits.size());
  // One conversion of "DIGITSeSHIFT" by from_chars: correctly rounded, and
  // independent of the locale.
  const std::string text = digits + "e" + std::to_string(shift);
  double converted = 0.0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), converted);
  if (r.ec == std::errc::result_out_of_range) return magnitude > 0 ? DecimalValue::TooLarge : DecimalValue::TooSmall;
  *value = converted;
  return DecimalValue::Value;
}
