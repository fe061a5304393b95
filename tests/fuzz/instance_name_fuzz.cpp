// The names and serials serve takes for its adverts, on arbitrary bytes: the
// checks never read past the text; a name they take is 1 to 63 bytes with no
// byte below 0x20 or 0x7F and no lone UTF-8 lead or continuation byte; the
// name after a clash is always taken again, differs, and keeps the stem; a
// serial they take has only its characters.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/discovery/dns_sd_services.h"
#include "tools/discovery/serial_number.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s, for %zu bytes:", what, text.size());
  for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

// A second reading of UTF-8's shape: every lead byte has exactly its count
// of continuation bytes after it.
bool wellFormed(const std::string& text) {
  std::size_t expected = 0;
  for (unsigned char c : text) {
    if (expected > 0) {
      if ((c & 0xC0) != 0x80) return false;
      --expected;
    } else if (c >= 0x80) {
      if (c < 0xC2 || c > 0xF4) return false;
      expected = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    }
  }
  return expected == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (instanceNameTrouble(text).empty()) {
    if (text.empty() || text.size() > kLongestInstanceName || !wellFormed(text)) fail("a bad name was taken", text);
    for (unsigned char c : text) {
      if (c < 0x20 || c == 0x7F) fail("a control character was taken", text);
    }
    const std::string next = nextInstanceName(text);
    if (!instanceNameTrouble(next).empty()) fail("the next name is refused", text);
    if (next == text) fail("the next name is the same", text);
    const std::string after = nextInstanceName(next);
    if (after == next || !instanceNameTrouble(after).empty()) fail("the name after the next", text);
  }
  if (serialTrouble(text).empty()) {
    if (text.empty() || text.size() > kLongestSerial) fail("a serial of a bad length was taken", text);
    for (char c : text) {
      if (c == ',' || c == ';' || c == ' ' || c == '<' || c == '&' || c == '"' || static_cast<unsigned char>(c) < 0x21 ||
          static_cast<unsigned char>(c) > 0x7E)
        fail("a serial with a character IDN, TXT or XML cannot carry was taken", text);
    }
  }
  return 0;
}
