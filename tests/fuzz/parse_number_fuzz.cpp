// parseNumber on arbitrary bytes, against a model built from its description
// in another way: the text is taken apart with string_view searches, and the
// value of the digit run comes from std::from_chars while it fits in 64 bits,
// else from a right-to-left sum of digit * base^k modulo 2^64. Also checks
// that every 32-bit result survives formatNumber and parseNumber unchanged.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/numbers.h"

namespace {

[[noreturn]] void fail(std::string_view text, const char* what, uint64_t got, uint64_t expected) {
  std::fprintf(stderr, "parseNumber: %s: got %llu, expected %llu, for %zu bytes:", what,
               static_cast<unsigned long long>(got), static_cast<unsigned long long>(expected), text.size());
  for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

unsigned digitOf(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// The run's value modulo 2^64: unsigned products and sums wrap exactly so.
uint64_t wrappedValue(std::string_view digits, unsigned base) {
  uint64_t sum = 0;
  uint64_t weight = 1;
  for (std::size_t k = digits.size(); k-- > 0;) {
    sum += digitOf(digits[k]) * weight;
    weight *= base;
  }
  return sum;
}

uint64_t expectedValue(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  std::string_view rest = text.substr(first);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  unsigned base = 10;
  std::string_view alphabet = "0123456789";
  if (!rest.empty() && rest.front() == '$') {
    base = 16;
    alphabet = "0123456789ABCDEFabcdef";
    rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '%') {
    base = 2;
    alphabet = "01";
    rest.remove_prefix(1);
  }
  const std::string_view digits = rest.substr(0, rest.find_first_not_of(alphabet));
  if (digits.empty()) return 0;

  const uint64_t wrapped = wrappedValue(digits, base);
  uint64_t exact = 0;
  const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), exact, static_cast<int>(base));
  if (r.ec == std::errc{}) {
    // The two ways of reading the run must agree where both apply.
    if (r.ptr != digits.data() + digits.size()) fail(text, "model: from_chars stopped inside the run", 0, 0);
    if (exact != wrapped) fail(text, "model: from_chars and the wrapped sum differ", wrapped, exact);
  } else if (r.ec != std::errc::result_out_of_range) {
    fail(text, "model: from_chars refused the run", 0, 0);
  }
  return negative ? 0 - wrapped : wrapped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint64_t got = static_cast<uint64_t>(parseNumber(text.data(), text.size()));
  const uint64_t expected = expectedValue(text);
  if (got != expected) fail(text, "value", got, expected);

  // What callers keep, written out and read back.
  const int32_t kept = low32(static_cast<int64_t>(got));
  if (kept != static_cast<int32_t>(static_cast<uint32_t>(expected))) fail(text, "low32", static_cast<uint32_t>(kept), expected);
  const std::string written = formatNumber(kept);
  if (written != std::to_string(kept)) fail(text, "formatNumber differs from std::to_string", 0, 0);
  if (low32(parseNumber(written)) != kept) fail(written, "formatNumber then parseNumber", 0, static_cast<uint32_t>(kept));
  return 0;
}
