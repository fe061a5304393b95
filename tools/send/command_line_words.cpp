/*
 * Splits a UTF-16 command line into UTF-8 words, the program's name first and under its own
 * quoting rules. One position is shared by all steps: each reader leaves it on the blank that
 * ended its word or at the end of the line, and the main loop skips the blanks between.
 */
#include "tools/send/command_line_words.h"

#include "settings/settings_encoding.h"

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The program's name: quotes only keep blanks in; nothing is escaped.
std::u16string programName(std::u16string_view line, std::size_t* pos) {
  std::u16string name;
  bool quoted = false;
  for (; *pos < line.size(); ++*pos) {
    const char16_t c = line[*pos];
    if (c == u'"') {
      quoted = !quoted;
    } else if (isBlank(c) && !quoted) {
      break;
    } else {
      name.push_back(c);
    }
  }
  return name;
}

// One word from `*pos`, which stands on its first character.
std::u16string nextWord(std::u16string_view line, std::size_t* pos) {
  std::u16string word;
  bool quoted = false;
  while (*pos < line.size()) {
    const char16_t c = line[*pos];
    if (isBlank(c) && !quoted) break;
    if (c == u'\\') {
      std::size_t backslashes = 0;
      while (*pos < line.size() && line[*pos] == u'\\') {
        ++backslashes;
        ++*pos;
      }
      const bool beforeQuote = *pos < line.size() && line[*pos] == u'"';
      if (!beforeQuote) {
        word.append(backslashes, u'\\');
        continue;
      }
      // Backslashes pair up only before a quote: three and a quote give one backslash and a
      // literal quote, two and a quote give one backslash and open or close a quoted part.
      word.append(backslashes / 2, u'\\');
      if (backslashes % 2 == 1) {
        word.push_back(u'"');
        ++*pos;
      }
      continue;  // an even count leaves the quote to begin or end a quoted part
    }
    if (c == u'"') {
      // Inside quotes a doubled quote is one literal quote, and the part stays open.
      if (quoted && *pos + 1 < line.size() && line[*pos + 1] == u'"') {
        word.push_back(u'"');
        *pos += 2;
        continue;
      }
      quoted = !quoted;
      ++*pos;
      continue;
    }
    word.push_back(c);
    ++*pos;
  }
  return word;
}

}  // namespace

std::vector<std::string> commandLineWords(std::u16string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  // Pushed even when empty, so the arguments always start at index 1.
  words.push_back(utf16UnitsToUtf8(programName(line, &pos)));
  for (;;) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos == line.size()) return words;
    words.push_back(utf16UnitsToUtf8(nextWord(line, &pos)));
  }
}
