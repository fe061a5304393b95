// readFrequencyHz on arbitrary bytes, against a model built another way: the
// grammar checked with string_view, the value from the C library's strtod
// (correctly rounded too, and in the "C" locale: nothing here calls
// setlocale) of the mantissa with the unit's power of ten added to the
// exponent; "$" numbers through strtod's own "0x" form, "%" numbers as an
// exact integer while they fit in 64 bits. Also: an accepted value reads
// back from frequencyText unchanged, and a refusal leaves the value alone.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/common/frequency_text.h"

namespace {

[[noreturn]] void fail(std::string_view text, const char* what, double got, double expected) {
  std::fprintf(stderr, "readFrequencyHz: %s: got %a, expected %a, for %zu bytes:", what, got, expected, text.size());
  for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

// The model's answer: false for a refusal.
bool model(std::string_view text, double* value) {
  if (text.size() > kLongestFrequencyText) return false;
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  double v = 0;
  if (text[0] == '$' || text[0] == '%') {
    const bool hex = text[0] == '$';
    const std::string_view digits = text.substr(1);
    if (digits.empty()) return false;
    if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "01") != std::string_view::npos) return false;
    if (hex) {
      errno = 0;
      v = std::strtod(("0x" + std::string(digits)).c_str(), nullptr);
      if (std::isinf(v)) return false;
    } else {
      const std::size_t first = digits.find('1');
      const std::string_view bits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
      if (bits.size() > 1024) return false;
      if (bits.size() <= 64) {
        uint64_t n = 0;
        for (char c : bits) n = n * 2 + static_cast<uint64_t>(c - '0');
        v = static_cast<double>(n);  // rounds to nearest, ties to even
      } else {
        // Past 64 bits: through a hexadecimal text again.
        std::string hexText = "0x";
        const std::size_t lead = (4 - bits.size() % 4) % 4;
        const std::string padded = std::string(lead, '0') + std::string(bits);
        for (std::size_t i = 0; i < padded.size(); i += 4)
          hexText += "0123456789abcdef"[std::stoi(padded.substr(i, 4), nullptr, 2)];
        v = std::strtod(hexText.c_str(), nullptr);
        if (std::isinf(v)) return false;
      }
    }
  } else {
    std::size_t i = 0;
    std::size_t digits = 0;
    bool nonZero = false;
    while (i < text.size() && digit(text[i])) nonZero |= text[i++] != '0', ++digits;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && digit(text[i])) nonZero |= text[i++] != '0', ++digits;
    }
    if (digits == 0) return false;
    const std::string mantissa(text.substr(0, i));
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      std::size_t j = i + 1;
      const bool down = j < text.size() && text[j] == '-';
      if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
      if (j >= text.size() || !digit(text[j])) return false;
      for (; j < text.size() && digit(text[j]); ++j) exponent = std::min(exponent * 10 + (text[j] - '0'), 1000000LL);
      if (down) exponent = -exponent;
      i = j;
    }
    std::string_view unit = text.substr(i);
    while (!unit.empty() && blank(unit.front())) unit.remove_prefix(1);
    const std::string u = lower(unit);
    long long shift = 0;
    if (unit.empty() || u == "hz") {
      shift = 0;
    } else if (u == "khz" || u == "k") {
      shift = 3;
    } else if ((u == "mhz" || u == "m") && unit[0] == 'M') {  // a small m is refused
      shift = 6;
    } else {
      return false;
    }
    v = std::strtod((mantissa + "e" + std::to_string(exponent + shift)).c_str(), nullptr);
    if (std::isinf(v) || (v == 0 && nonZero)) return false;
  }
  *value = v == 0 ? 0.0 : negative ? -v : v;
  return true;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  double got = 12345.5;
  std::string why;
  const bool read = readFrequencyHz(text, &got, &why);
  double expected = 0;
  const bool modelRead = model(text, &expected);
  if (read != modelRead) fail(text, read ? "read, the model refuses" : "refused, the model reads", got, expected);
  if (!read) {
    if (!sameBits(got, 12345.5)) fail(text, "a refusal changed the value", got, 12345.5);
    if (why.empty()) fail(text, "a refusal without a reason", got, 0);
    return 0;
  }
  if (!sameBits(got, expected)) fail(text, "value", got, expected);
  double again = 0;
  std::string unused;
  if (!readFrequencyHz(frequencyText(got), &again, &unused) || !sameBits(again, got))
    fail(text, "frequencyText does not read back", again, got);
  return 0;
}
