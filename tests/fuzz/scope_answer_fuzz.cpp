// The scope client on what a hostile or broken scope may send: any bytes as
// the answer to a query, read by each family, as a stream cut into answer
// lines, and as a family file. Checks what must hold whatever comes: a
// number read is finite and never one the family calls invalid, an answer
// holding a family's invalid text is never a number, the lines of a stream
// hold no LF and are the same however the stream comes in pieces, and a
// family file that parses has every command it needs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/scope/answer_line.h"
#include "tools/scope/family_file.h"
#include "tools/scope/scope_family.h"
#include "tools/scope/scope_reading.h"

namespace {

// The stream, given in pieces of at most `piece` bytes; then nothing.
struct Stream {
  const std::string* bytes;
  std::size_t at;
  std::size_t piece;
};

int givePiece(void* session, char* buffer, int size, std::string*) {
  Stream* s = static_cast<Stream*>(session);
  const std::size_t n = std::min({s->piece, s->bytes->size() - s->at, static_cast<std::size_t>(size)});
  std::memcpy(buffer, s->bytes->data() + s->at, n);
  s->at += n;
  return static_cast<int>(n);
}

std::vector<std::string> linesOf(const std::string& text, std::size_t piece) {
  Stream stream{&text, 0, piece};
  std::string pending, answer, reason;
  std::vector<std::string> lines;
  while (readAnswerLine(&pending, givePiece, &stream, false, &answer, &reason) == 1) {
    if (answer.find('\n') != std::string::npos) std::abort();
    lines.push_back(answer);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (size > 0 && linesOf(text, 1) != linesOf(text, 1 + data[0] % 97)) std::abort();
  for (const ScopeFamily& family : builtInScopeFamilies()) {
    double value = 0;
    if (readScopeAnswer(text, family, &value) != ScopeAnswer::Number) continue;
    if (!std::isfinite(value)) std::abort();
    for (const std::string& marker : family.invalid) {
      // rigol and keysight: 9.9E37; siglent: ****.
      const bool numeric = marker[0] >= '0' && marker[0] <= '9';
      if (numeric && std::fabs(value) >= 0.99 * std::atof(marker.c_str())) std::abort();
      if (!numeric && text.find(marker) != std::string::npos) std::abort();
    }
  }
  ScopeFamily family;
  std::string error;
  if (parseFamilyFile(text, &family, &error)) {
    if (family.name.empty() || family.makers.empty() || family.vppQuery.empty() || family.invalid.empty() ||
        family.verticalDivisions < 1 || family.leastScale <= 0 || family.leastScale >= family.mostScale)
      std::abort();
    scopeCommand(family.phaseQuery, 1, 1, 2, 0.5);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
