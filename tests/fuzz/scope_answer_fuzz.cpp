// The scope client on what a hostile or broken scope may send: any bytes as
// the answer to a query, read by each family, and as a family file. Checks
// what must hold whatever comes: a number read is finite and never one the
// family calls invalid, an answer holding a family's invalid text is never a
// number, and a family file that parses has every command it needs.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/scope/family_file.h"
#include "tools/scope/scope_family.h"
#include "tools/scope/scope_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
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
