#include "tools/send/scpi_number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != word[i]) return false;
  }
  return true;
}

ScpiNumber kind(ScpiNumberKind k) { return ScpiNumber{k, 0.0}; }

// The power of ten of a unit suffix, or false for one the units do not take.
bool suffixExponent(std::string_view suffix, ScpiUnits units, int* exponent) {
  if (suffix.empty()) {
    *exponent = 0;
    return true;
  }
  if (units != ScpiUnits::Hertz) return false;
  struct Unit {
    const char* name;
    int exponent;
  };
  static constexpr Unit kHertz[] = {{"HZ", 0}, {"KHZ", 3}, {"MHZ", 6}, {"MAHZ", 6}, {"GHZ", 9}};
  for (const Unit& unit : kHertz) {
    if (sameWord(suffix, unit.name)) {
      *exponent = unit.exponent;
      return true;
    }
  }
  return false;
}

// The exponent's digits are read up to a bound far past binary64's range
// (where the value is 0 or infinite whatever the mantissa's length), and the
// power of ten handed to the conversion is held at a smaller one.
constexpr int64_t kExponentDigitsBound = 1000000000000000;
constexpr int64_t kShiftBound = 1000000;

}  // namespace

ScpiNumber parseScpiNumber(std::string_view text, ScpiUnits units) {
  if (text.empty()) return kind(ScpiNumberKind::BadNumber);
  if (isLetter(text[0])) {
    if (sameWord(text, "MIN") || sameWord(text, "MINIMUM")) return kind(ScpiNumberKind::Minimum);
    if (sameWord(text, "MAX") || sameWord(text, "MAXIMUM")) return kind(ScpiNumberKind::Maximum);
    if (sameWord(text, "DEF") || sameWord(text, "DEFAULT")) return kind(ScpiNumberKind::Default);
    return kind(ScpiNumberKind::NotANumber);
  }

  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  // The mantissa's digits, without the point; `pointShift` counts the digits
  // after the point.
  std::string digits;
  int64_t pointShift = 0;
  bool anyDigit = false;
  while (i < text.size() && isDigit(text[i])) {
    anyDigit = true;
    if (!(digits.empty() && text[i] == '0')) digits += text[i];
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      anyDigit = true;
      if (!(digits.empty() && text[i] == '0')) digits += text[i];
      ++pointShift;
      ++i;
    }
  }
  if (!anyDigit) return kind(ScpiNumberKind::BadNumber);

  int64_t exponent = 0;
  // "E" starts an exponent only when a digit or a sign and a digit follow;
  // otherwise it may begin a suffix (none of the hertz ones does).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponentNegative = text[j++] == '-';
    // Blanks may stand between the mantissa, the E and the exponent's digits
    // in IEEE 488.2; they are rare and not taken here.
    if (j >= text.size() || !isDigit(text[j])) return kind(ScpiNumberKind::BadNumber);
    while (j < text.size() && isDigit(text[j])) {
      if (exponent < kExponentDigitsBound) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (exponentNegative) exponent = -exponent;
    i = j;
  }

  std::size_t suffixStart = i;
  while (suffixStart < text.size() && (text[suffixStart] == ' ' || text[suffixStart] == '\t')) ++suffixStart;
  const std::string_view suffix = text.substr(suffixStart);
  for (char c : suffix) {
    if (!isLetter(c)) return kind(ScpiNumberKind::BadNumber);
  }
  int unitExponent = 0;
  if (!suffixExponent(suffix, units, &unitExponent)) return kind(ScpiNumberKind::BadSuffix);

  int64_t shift = exponent - pointShift + unitExponent;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++shift;
  }
  if (digits.empty()) return ScpiNumber{ScpiNumberKind::Value, negative ? -0.0 : 0.0};
  // One conversion of "DIGITSeEXP": a single rounding, whatever the suffix.
  // A mantissa longer than binary64 can tell apart is cut after 800 digits,
  // with a 1 standing for the nonzero rest (a sticky digit), so that the
  // rounding stays right.
  constexpr std::size_t kKeptDigits = 800;
  if (digits.size() > kKeptDigits) {
    shift += static_cast<int64_t>(digits.size() - kKeptDigits - 1);
    digits.resize(kKeptDigits);
    digits += '1';
  }
  if (shift > kShiftBound) shift = kShiftBound;
  if (shift < -kShiftBound) shift = -kShiftBound;
  const int64_t magnitude = shift + static_cast<int64_t>(digits.size());  // the value is below 10^magnitude
  std::string number = digits + "e" + std::to_string(shift);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
    return kind(ScpiNumberKind::BadNumber);
  }
  return ScpiNumber{ScpiNumberKind::Value, negative ? -value : value};
}
