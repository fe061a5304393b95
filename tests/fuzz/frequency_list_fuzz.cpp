// readFrequencyList on arbitrary bytes, against a model built another way:
// the whole file's text from fileTextAsUtf8 (its byte-order mark read as for
// wavedesk.ini), split at LF with a CR before it left out, blank lines
// skipped, each other line read whole with readFrequencyHz. The same
// frequencies and lines, or the same first line refused (or none found).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/settings_encoding.h"
#include "tools/send/frequency_list.h"
#include "tools/common/frequency_text.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail, const uint8_t* data, size_t size) {
  std::fprintf(stderr, "readFrequencyList: %s (%s), for %zu bytes:", what, detail.c_str(), size);
  for (size_t i = 0; i < size && i < 256; ++i) std::fprintf(stderr, " %02X", data[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

bool blankLine(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The model's outcome: true with the frequencies, or false with the error's
// beginning ("line N of list: " or "no frequency in list").
bool model(const std::string& file, std::vector<double>* frequencies, std::vector<uint64_t>* lines,
           std::string* error) {
  const std::string text = fileTextAsUtf8(file);
  uint64_t number = 0;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (blankLine(line)) continue;
    double hz = 0;
    std::string why;
    if (!readFrequencyHz(line, &hz, &why)) {
      *error = "line " + std::to_string(number) + " of list: ";
      return false;
    }
    frequencies->push_back(hz);
    lines->push_back(number);
  }
  if (frequencies->empty()) *error = "no frequency in list";
  return !frequencies->empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  std::vector<double> wantedHz, gotHz;
  std::vector<uint64_t> wantedLines, gotLines;
  std::string wantedError, gotError;
  const bool wanted = model(file, &wantedHz, &wantedLines, &wantedError);
  std::FILE* in = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
  if (in == nullptr) return 0;  // fmemopen refuses an empty buffer on some C libraries
  const bool got = readFrequencyList(in, "list", &gotHz, &gotLines, &gotError);
  std::fclose(in);
  if (got != wanted) fail(got ? "read where the model refused" : "refused where the model read",
                          got ? wantedError : gotError, data, size);
  if (got && (gotHz != wantedHz || gotLines != wantedLines)) fail("other frequencies or lines", "", data, size);
  if (!got && gotError.compare(0, wantedError.size(), wantedError) != 0) fail("another line refused", gotError, data, size);
  return 0;
}
