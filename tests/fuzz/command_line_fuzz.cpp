// commandLineWords on arbitrary text, against the rules turned round: the
// input's bytes make words (split at 0x01, each byte a character, the
// quotes, backslashes, blanks and letters the dictionary favours among
// them), each is quoted as the C runtime's rules read back (as CreateProcess
// callers quote: 2n backslashes before a quote inside quotes, 2n at the end),
// after a program name; the words read back are the words. Also: any input
// taken as UTF-16 code units splits without fault into at most as many words
// as it has runs of non-blanks, plus the name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/settings_encoding.h"
#include "tools/send/command_line_words.h"

namespace {

[[noreturn]] void fail(const char* what, const std::u16string& line) {
  std::fprintf(stderr, "commandLineWords: %s, for the line of %zu units:", what, line.size());
  for (char16_t c : line) std::fprintf(stderr, " %04X", static_cast<unsigned>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// One word quoted so that the rules read it back whole.
std::u16string quoted(const std::u16string& word) {
  if (!word.empty() && word.find_first_of(u" \t\"") == std::u16string::npos) return word;
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : word) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, each backslash doubled and the quote escaped; before
    // anything else, backslashes as they are.
    out.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, u'\\');  // before the closing quote
  return out + u"\"";
}

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The round trip.
  std::vector<std::u16string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01) {
      words.emplace_back();
    } else if (data[i] != 0) {
      words.back().push_back(static_cast<char16_t>(data[i]));
    }
  }
  std::u16string line = u"\"C:\\Program Files\\wavedesk\\wavedesk-send.exe\"";
  std::vector<std::string> expected{"C:\\Program Files\\wavedesk\\wavedesk-send.exe"};
  for (const std::u16string& word : words) {
    line += u" " + quoted(word);
    expected.push_back(utf16UnitsToUtf8(word));
  }
  if (commandLineWords(line) != expected) fail("the quoted words did not read back", line);

  // Any text at all.
  std::u16string any;
  for (size_t i = 0; i + 1 < size; i += 2) any.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  size_t runs = 0;
  for (size_t i = 0; i < any.size(); ++i) runs += !blank(any[i]) && (i == 0 || blank(any[i - 1]));
  if (commandLineWords(any).size() > runs + 1) fail("more words than runs of non-blanks", any);
  return 0;
}
