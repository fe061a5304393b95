#include "tools/send/frequency_list.h"

#include <cerrno>
#include <cstring>

#include "settings/settings_encoding.h"
#include "tools/send/frequency_text.h"

namespace {

bool onlyBlanks(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// The lines of a list as Notepad and Excel save it: UTF-8 with or without a
// byte-order mark, or UTF-16 in either byte order after its mark (the marks
// that wavedesk.ini is read by); each line handed on as UTF-8. A line longer
// than any frequency text is kept only that far: it is refused as too long
// all the same.
class ListLines {
 public:
  explicit ListLines(std::FILE* in) : in_(in) {
    // The longest mark is three bytes: they are read first, and what of
    // them is no mark is the first line's.
    int c = 0;
    while (pending_.size() < 3 && (c = std::getc(in_)) != EOF) pending_ += static_cast<char>(c);
    encoding_ = encodingByMark(pending_, &taken_);
  }

  // False at the end of the input (and when reading failed: failed() says).
  bool next(std::string* line) {
    line->clear();
    return isUtf16() ? nextUtf16(line) : nextBytes(line);
  }

  bool failed() const { return std::ferror(in_) != 0; }

 private:
  bool isUtf16() const { return encoding_ == SettingsEncoding::Utf16LE || encoding_ == SettingsEncoding::Utf16BE; }

  int nextByte() {
    if (taken_ < pending_.size()) return static_cast<unsigned char>(pending_[taken_++]);
    return std::getc(in_);
  }

  bool nextBytes(std::string* line) {
    int c = 0;
    bool any = false;
    while ((c = nextByte()) != EOF && c != '\n') {
      any = true;
      if (line->size() <= kLongestFrequencyText) *line += static_cast<char>(c);
    }
    return c != EOF || any;
  }

  bool nextUtf16(std::string* line) {
    std::string units;  // the line's bytes, two to a code unit
    bool any = false;
    for (;;) {
      const int first = nextByte();
      if (first == EOF) break;
      any = true;
      const int second = nextByte();
      if (second == EOF) {  // a last byte left over: U+FFFD, as in wavedesk.ini
        units += static_cast<char>(first);
        break;
      }
      const int low = encoding_ == SettingsEncoding::Utf16LE ? first : second;
      const int high = encoding_ == SettingsEncoding::Utf16LE ? second : first;
      if (low == '\n' && high == 0) {
        *line = utf16ToUtf8(units, encoding_);
        return true;
      }
      if (units.size() <= 2 * kLongestFrequencyText) {
        units += static_cast<char>(first);
        units += static_cast<char>(second);
      }
    }
    *line = utf16ToUtf8(units, encoding_);
    return any;
  }

  std::FILE* in_;
  SettingsEncoding encoding_ = SettingsEncoding::EightBit;
  std::string pending_;
  std::size_t taken_ = 0;
};

// The line as the message shows it: characters that would print as nothing
// (controls, a byte-order mark inside the text, the zero-width ones) are
// written as <U+FEFF>, so that the reader sees why "1000" was refused.
std::string visibleLine(const std::string& line) {
  const std::u16string units = utf8ToUtf16Units(line);
  std::u16string shown;
  static const char kHex[] = "0123456789ABCDEF";
  for (char16_t c : units) {
    const bool invisible = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) ||
                           c == 0x2028 || c == 0x2029 || c == 0x2060;
    if (!invisible) {
      shown.push_back(c);
      continue;
    }
    shown += u"<U+";
    for (int shift = 12; shift >= 0; shift -= 4) shown.push_back(static_cast<char16_t>(kHex[(c >> shift) & 0xF]));
    shown.push_back(u'>');
  }
  return utf16UnitsToUtf8(shown);
}

}  // namespace

bool readFrequencyList(std::FILE* in, const std::string& name, std::vector<double>* frequencies,
                       std::vector<uint64_t>* lineNumbers, std::string* error) {
  frequencies->clear();
  lineNumbers->clear();
  ListLines lines(in);
  std::string line;
  uint64_t number = 0;
  while (lines.next(&line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (onlyBlanks(line)) continue;
    double hz = 0;
    std::string why;
    if (!readFrequencyHz(line, &hz, &why)) {
      *error = "line " + std::to_string(number) + " of " + name + ": '" + visibleLine(line) +
               "' is not understood: " + why;
      return false;
    }
    frequencies->push_back(hz);
    lineNumbers->push_back(number);
  }
  if (lines.failed()) {
    *error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  if (frequencies->empty()) {
    *error = "no frequency in " + name;
    return false;
  }
  return true;
}
