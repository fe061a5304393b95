#include "tools/send/frequency_list.h"

#include <cerrno>
#include <cstring>

#include "settings/settings_encoding.h"
#include "tools/common/frequency_text.h"

namespace {

bool isBlank(uint32_t c) { return c == ' ' || c == '\t'; }

// A line of the list, without its line end (LF, or CR LF), as UTF-8: kept
// only as far as one character past the longest frequency text, which is
// refused as too long all the same. Whether it is blank is told of the whole
// line.
struct ListLine {
  std::string text;
  bool blank = true;
};

// Keeps track of a line as its characters come: where the text is cut, and
// whether anything but blanks (and a CR at the end) was in it.
class LineTaker {
 public:
  // `keep`: false once the line is longer than is kept.
  bool take(uint32_t c) {
    if (pendingCr_) nonBlank_ = true;  // a CR that was not the last one
    pendingCr_ = c == '\r';
    if (!pendingCr_ && !isBlank(c)) nonBlank_ = true;
    return ++count_ <= kLongestFrequencyText + 1;
  }
  // True when the line's last character is a CR it ends with, to be left out.
  bool endsWithCr() const { return pendingCr_ && count_ <= kLongestFrequencyText + 1; }
  bool blank() const { return !nonBlank_; }

 private:
  std::size_t count_ = 0;
  bool pendingCr_ = false, nonBlank_ = false;
};

// The lines of a list as Notepad and Excel save it: UTF-8 with or without a
// byte-order mark, or UTF-16 in either byte order after its mark (the marks
// that wavedesk.ini is read by); each line handed on as UTF-8.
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
  bool next(ListLine* line) {
    *line = ListLine{};
    return isUtf16() ? nextUtf16(line) : nextBytes(line);
  }

  bool failed() const { return std::ferror(in_) != 0; }

 private:
  bool isUtf16() const { return encoding_ == SettingsEncoding::Utf16LE || encoding_ == SettingsEncoding::Utf16BE; }

  int nextByte() {
    if (taken_ < pending_.size()) return static_cast<unsigned char>(pending_[taken_++]);
    return std::getc(in_);
  }

  bool nextBytes(ListLine* line) {
    LineTaker taker;
    int c = 0;
    bool any = false;
    while ((c = nextByte()) != EOF && c != '\n') {
      any = true;
      if (taker.take(static_cast<unsigned char>(c))) line->text += static_cast<char>(c);
    }
    if (taker.endsWithCr()) line->text.pop_back();
    line->blank = taker.blank();
    return c != EOF || any;
  }

  bool nextUtf16(ListLine* line) {
    LineTaker taker;
    std::string units;  // the line's bytes, two to a code unit
    bool any = false;
    for (;;) {
      const int first = nextByte();
      if (first == EOF) break;
      any = true;
      const int second = nextByte();
      if (second == EOF) {  // a last byte left over: U+FFFD, as in wavedesk.ini
        if (taker.take(0xFFFD)) units += static_cast<char>(first);
        break;
      }
      const uint32_t unit = encoding_ == SettingsEncoding::Utf16LE ? (second << 8 | first) : (first << 8 | second);
      if (unit == '\n') break;
      if (taker.take(unit)) {
        units += static_cast<char>(first);
        units += static_cast<char>(second);
      }
    }
    if (taker.endsWithCr()) units.resize(units.size() - 2);
    line->text = utf16ToUtf8(units, encoding_);
    line->blank = taker.blank();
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
  ListLine line;
  uint64_t number = 0;
  while (lines.next(&line)) {
    ++number;
    if (line.blank) continue;
    double hz = 0;
    std::string why;
    if (!readFrequencyHz(line.text, &hz, &why)) {
      *error = "line " + std::to_string(number) + " of " + name + ": '" + visibleLine(line.text) +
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
