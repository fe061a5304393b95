/*
 * Turns a typed frequency into a binary64 number of hertz, and such a number back into text.
 * readFrequencyHz trims the blanks, takes the sign and passes a body that is not empty to
 * readPanelBase when it begins with '$' or '%', else to readDecimal. readDecimal has the digits
 * scanned, turns the unit into a power of ten and converts once; readPanelBase checks its digits
 * and ends in convertHex. A helper that refuses the text puts the reason in `why`, which
 * frequencyArgument sets behind the argument's name and text.
 */
#include "tools/common/frequency_text.h"

#include <charconv>
#include <system_error>

#include "tools/common/decimal_number.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only `a` has its capitals folded, so `lowercase` must come in small letters. Both must end
// together: "h" and "hzz" each differ from "hz".
bool sameLetters(const std::string& a, const char* lowercase) {
  std::size_t i = 0;
  for (; i < a.size() && lowercase[i] != '\0'; ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != lowercase[i]) return false;
  }
  return i == a.size() && lowercase[i] == '\0';
}

// "M", "MHz", "m", "mhz": an M or m alone or before Hz in any case.
bool isMegaOrMilli(const std::string& unit, char letter) {
  return !unit.empty() && unit[0] == letter && (unit.size() == 1 || sameLetters(unit.substr(1), "hz"));
}

// The power of ten a unit stands for; false for a text that is none. A small
// m is refused: in SI it is milli ("0.47 mHz"), to SCPI mega, and either
// reading would surprise someone.
bool unitExponent(const std::string& unit, int* exponent, std::string* why) {
  if (unit.empty() || sameLetters(unit, "hz")) {
    *exponent = 0;
  } else if (sameLetters(unit, "khz") || unit == "k" || unit == "K") {
    *exponent = 3;
  } else if (isMegaOrMilli(unit, 'M')) {
    *exponent = 6;
  } else if (isMegaOrMilli(unit, 'm')) {
    *why = "'" + unit + "' could be millihertz or megahertz: write MHz for megahertz, or the number in Hz";
    return false;
  } else {
    *why = "'" + unit + "' is not a unit (give Hz, kHz, MHz, k or M, or none)";
    // The first branch took the empty unit, so unit[0] exists here. "1,5" arrives as ",5" and
    // "0x10" as "x10", since the scan stops after the first digit.
    if (unit[0] == ',') *why += "; the decimal point is '.'";
    if (unit[0] == 'x' || unit[0] == 'X') *why += "; a hexadecimal number is written $10";
    return false;
  }
  return true;
}

// Hexadecimal `digits`, already checked, converted by from_chars
// (correctly rounded, and independent of the locale).
bool convertHex(const std::string& digits, double* value, std::string* why) {
  double v = 0;
  const char* end = digits.data() + digits.size();
  const std::from_chars_result r = std::from_chars(digits.data(), end, v, std::chars_format::hex);
  // The digits form a whole number, which can leave the range only at the top: $1 with 256 zeros
  // after it is 2^1024.
  if (r.ec == std::errc::result_out_of_range) {
    *why = "too large for any number here (binary64 ends near 1.8e308)";
    return false;
  }
  if (r.ec != std::errc() || r.ptr != end) {
    *why = "not a number";
    return false;
  }
  *value = v;
  return true;
}

// "$5DC" or "%101" after the sign: the digits to the end of the number.
bool readPanelBase(const std::string& body, double* value, std::string* why) {
  const bool hex = body[0] == '$';
  const std::string digits = body.substr(1);
  if (digits.empty()) {
    *why = hex ? "no hexadecimal digit after '$'" : "no binary digit after '%'";
    return false;
  }
  // Each character is checked first because from_chars would also accept a minus sign, a point or
  // a p exponent in hexadecimal form.
  for (char c : digits) {
    if (hex ? !isHexDigit(c) : (c != '0' && c != '1')) {
      *why = std::string("'") + c + "' is not a " + (hex ? "hexadecimal" : "binary") + " digit (a '" + body[0] +
             "' number is its digits alone, with no unit)";
      return false;
    }
  }
  if (hex) return convertHex(digits, value, why);
  // Four binary digits to a hexadecimal one, from the right.
  std::string nibbles;
  // "101" has three digits, so one zero goes in front and "0101" becomes the digit 5. The outer %
  // 4 adds nothing when the length is already a multiple of four.
  const std::size_t lead = (4 - digits.size() % 4) % 4;
  const std::string padded = std::string(lead, '0') + digits;
  for (std::size_t i = 0; i < padded.size(); i += 4) {
    const int n = (padded[i] - '0') * 8 + (padded[i + 1] - '0') * 4 + (padded[i + 2] - '0') * 2 + (padded[i + 3] - '0');
    nibbles += "0123456789abcdef"[n];
  }
  return convertHex(nibbles, value, why);
}

bool readDecimal(const std::string& body, double* value, std::string* why) {
  DecimalNumber number;
  switch (scanDecimal(body, &number)) {
    case DecimalScan::NoDigits: {
      int unused = 0;
      std::string unitTrouble;
      // unitExponent refuses a small m, yet "mHz" alone is still a unit with its number left out,
      // so it is asked for separately.
      const bool unit = unitExponent(body, &unused, &unitTrouble) || isMegaOrMilli(body, 'm');
      *why = unit ? "no number before the unit" : "'" + body + "' is not a number";
      return false;
    }
    // `end` is not set in this case. The mantissa starts at the body's first character, so its
    // length is the index of the E as it was typed.
    case DecimalScan::ExponentWithoutDigits:
      *why = "the exponent after '" + std::string(1, body[number.mantissa.size()]) + "' has no digits";
      return false;
    case DecimalScan::Number:
      break;
  }
  // For "1.5 kHz" the number ends at 3, the unit starts at 4 and the shift becomes 3, which gives
  // 1500.
  std::size_t u = number.end;
  while (u < body.size() && isBlank(body[u])) ++u;
  int shift = 0;
  if (!unitExponent(body.substr(u), &shift, why)) return false;
  switch (decimalToBinary64(number, shift, value)) {
    case DecimalValue::TooLarge:
      *why = "too large for any number here (binary64 ends near 1.8e308)";
      return false;
    // Only a nonzero number gets here: "0e-400" has no significant digit and is read as 0.
    case DecimalValue::TooSmall:
      *why = "too close to 0 for a binary64 number (it would become 0)";
      return false;
    case DecimalValue::Value:
      break;
  }
  return true;
}

}  // namespace

bool readFrequencyHz(const std::string& text, double* hz, std::string* why) {
  if (text.size() > kLongestFrequencyText) {
    *why = "longer than " + std::to_string(kLongestFrequencyText) + " characters";
    return false;
  }
  std::size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  if (first == last) {
    *why = "no number in it";
    return false;
  }
  bool negative = false;
  if (text[first] == '+' || text[first] == '-') {
    negative = text[first] == '-';
    ++first;
    // This refuses "+" and "- 5", and keeps body[0] below within the text. A second sign stays in
    // the body, where readDecimal finds no digit.
    if (first == last || isBlank(text[first])) {
      *why = "no number right after the sign";
      return false;
    }
  }
  const std::string body = text.substr(first, last - first);
  double value = 0;
  const bool read = body[0] == '$' || body[0] == '%' ? readPanelBase(body, &value, why) : readDecimal(body, &value, why);
  // `hz` is written only once the whole text has been accepted, and a zero drops its sign there.
  if (!read) return false;
  *hz = value == 0 ? 0.0 : negative ? -value : value;
  return true;
}

std::string frequencyText(double hz) {
  if (hz == 0) hz = 0.0;
  // Fixed notation ("1000000", not "1e+06"): the longest binary64 so written
  // has 1074 digits after the point.
  char text[1100];
  // With no precision given, to_chars picks the shortest digits that read back as the same number.
  // It writes no terminating null, so the text ends at r.ptr.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, hz, std::chars_format::fixed);
  return std::string(text, r.ptr);
}

bool frequencyArgument(const char* name, const std::string& text, double* hz, std::string* error) {
  std::string why;
  if (readFrequencyHz(text, hz, &why)) return true;
  *error = std::string(name) + " '" + text + "' is not understood: " + why;
  return false;
}
