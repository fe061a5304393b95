#include "tools/send/frequency_list.h"

#include <cerrno>
#include <cstring>

#include "tools/common/frequency_text.h"

namespace {

bool onlyBlanks(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

bool readFrequencyList(std::FILE* in, const std::string& name, std::vector<double>* frequencies,
                       std::vector<uint64_t>* lineNumbers, std::string* error) {
  frequencies->clear();
  lineNumbers->clear();
  std::string line;
  uint64_t number = 0;
  bool more = true;
  while (more) {
    line.clear();
    int c = 0;
    // A line longer than any frequency text is kept only that far: it is
    // refused as too long all the same.
    while ((c = std::getc(in)) != EOF && c != '\n') {
      if (line.size() <= kLongestFrequencyText) line += static_cast<char>(c);
    }
    more = c != EOF;
    if (!more && std::ferror(in)) {
      *error = "cannot read " + name + ": " + std::strerror(errno);
      return false;
    }
    if (!more && line.empty()) break;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (onlyBlanks(line)) continue;
    double hz = 0;
    std::string why;
    if (!readFrequencyHz(line, &hz, &why)) {
      *error = "line " + std::to_string(number) + " of " + name + ": '" + line + "' is not understood: " + why;
      return false;
    }
    frequencies->push_back(hz);
    lineNumbers->push_back(number);
  }
  if (frequencies->empty()) {
    *error = "no frequency in " + name;
    return false;
  }
  return true;
}
