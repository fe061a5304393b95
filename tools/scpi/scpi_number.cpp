/*
 * Reads one parameter's text into a tagged number and writes a number back as text. A first letter
 * sends the text to the keywords; otherwise sign, digits, blanks and suffix are taken in turn,
 * each starting where the last ended. The digits stay decimal until the suffix's power of ten is
 * known, so that both enter a single conversion. Failures come back as the kind, and then the
 * value is 0.0.
 */
#include "tools/scpi/scpi_number.h"

#include <charconv>
#include <iterator>
#include <limits>

#include "tools/common/decimal_number.h"

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `text` is raised to capitals, so `word` must be given in capitals: a small letter in it
// would never match.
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
  struct Unit {
    const char* name;
    int exponent;
  };
  static constexpr Unit kHertz[] = {{"HZ", 0}, {"KHZ", 3}, {"MHZ", 6}, {"MAHZ", 6}, {"GHZ", 9}};
  static constexpr Unit kSeconds[] = {{"S", 0}, {"MS", -3}, {"US", -6}, {"NS", -9}};
  const Unit* first = units == ScpiUnits::Hertz ? kHertz : kSeconds;
  const Unit* last = units == ScpiUnits::Hertz ? std::end(kHertz) : std::end(kSeconds);
  // None has picked the seconds table above, so this return must stay ahead of the loop, or a
  // parameter without units would take "MS".
  if (units == ScpiUnits::None) return false;
  for (const Unit* unit = first; unit != last; ++unit) {
    if (sameWord(suffix, unit->name)) {
      *exponent = unit->exponent;
      return true;
    }
  }
  return false;
}

}  // namespace

ScpiNumber parseScpiNumber(std::string_view text, ScpiUnits units) {
  if (text.empty()) return kind(ScpiNumberKind::BadNumber);
  // Words such as "INF" end in this branch as NotANumber and never reach the decimal scan.
  if (isLetter(text[0])) {
    if (sameWord(text, "MIN") || sameWord(text, "MINIMUM")) return kind(ScpiNumberKind::Minimum);
    if (sameWord(text, "MAX") || sameWord(text, "MAXIMUM")) return kind(ScpiNumberKind::Maximum);
    if (sameWord(text, "DEF") || sameWord(text, "DEFAULT")) return kind(ScpiNumberKind::Default);
    return kind(ScpiNumberKind::NotANumber);
  }

  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  DecimalNumber number;
  // Blanks may stand between the mantissa, the E and the exponent's digits
  // in IEEE 488.2; they are rare and not taken here.
  if (scanDecimal(text.substr(i), &number) != DecimalScan::Number) return kind(ScpiNumberKind::BadNumber);

  // `number.end` counts from after the sign, hence the `i`: in "-5 MS" the digits end at 1 + 1 =
  // 2, and the blank moves the suffix to 3.
  std::size_t suffixStart = i + number.end;
  while (suffixStart < text.size() && (text[suffixStart] == ' ' || text[suffixStart] == '\t')) ++suffixStart;
  const std::string_view suffix = text.substr(suffixStart);
  // A suffix with anything but letters breaks the number's syntax; one of letters that is merely
  // unknown gives BadSuffix below.
  for (char c : suffix) {
    if (!isLetter(c)) return kind(ScpiNumberKind::BadNumber);
  }
  int unitExponent = 0;
  if (!suffixExponent(suffix, units, &unitExponent)) return kind(ScpiNumberKind::BadSuffix);

  // One rounding, whatever the suffix.
  double value = 0.0;
  // Both extremes stay of kind Value: with its sign put back, "-1E400" gives minus infinity.
  switch (decimalToBinary64(number, unitExponent, &value)) {
    case DecimalValue::TooLarge:
      value = std::numeric_limits<double>::infinity();
      break;
    case DecimalValue::TooSmall:
      value = 0.0;
      break;
    case DecimalValue::Value:
      break;
  }
  return ScpiNumber{ScpiNumberKind::Value, negative ? -value : value};
}

std::string formatScpiDecimal(double value) {
  // Fixed form is long at the extremes: the largest binary64 has 309 digits before the point and
  // the smallest 324 after it, so 400 bytes hold either with a sign.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(text, result.ptr);
}
