/*
 * Parses KEY = VALUE lines into a local ScopeFamily and copies it out only when every line was
 * accepted and the required keys were seen, so a failed parse leaves the caller's family
 * untouched. Text keys go through a table of field pointers, where a repeated key overwrites the
 * earlier value; idn and invalid append to lists, and the remaining keys are checked before they
 * are stored.
 */
#include "tools/scope/family_file.h"

#include <cmath>
#include <cstdlib>

namespace {

std::string trimmed(const std::string& text) {
  // Trimming \r as well lets files with CRLF line ends parse like the others.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Whole `text` is `count` numbers above 0, separated by blanks.
bool positiveNumbers(const std::string& text, int count, double* values) {
  // strtod skips leading blanks itself, so only the rest after the last number is trimmed: "8 10
  // 3" with a count of 2 leaves " 3" and fails.
  const char* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(p, &end);
    // end == p means that no number was read. The isfinite test is needed for NaN, which would
    // pass the <= 0 test, and for infinity.
    if (end == p || !std::isfinite(values[i]) || values[i] <= 0) return false;
    p = end;
  }
  return trimmed(p).empty();
}

}  // namespace

bool parseFamilyFile(const std::string& text, ScopeFamily* family, std::string* error) {
  ScopeFamily f;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    // For a last line without a newline this is one past the text's size, which ends the loop.
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // Only the first = splits the line, so a command text may contain further ones.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *error = where + "expected KEY = VALUE";
      return false;
    }
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (value.empty()) {
      *error = where + key + " has no value";
      return false;
    }
    double numbers[2] = {0, 0};
    struct {
      const char* key;
      std::string* field;
    } const texts[] = {{"name", &f.name},         {"vpp", &f.vppQuery},           {"phase", &f.phaseQuery},
                       {"scale", &f.scaleQuery},  {"set_scale", &f.scaleSet},     {"timebase", &f.timebaseQuery},
                       {"set_timebase", &f.timebaseSet}};
    bool known = false;
    for (const auto& t : texts) {
      if (key == t.key) {
        *t.field = value;
        known = true;
      }
    }
    if (known) continue;
    if (key == "idn") {
      f.makers.push_back(value);
    } else if (key == "invalid") {
      f.invalid.push_back(value);
    } else if (key == "phase_sign") {
      if (value != "1" && value != "-1" && value != "+1") {
        *error = where + "phase_sign is 1 or -1";
        return false;
      }
      f.phaseSign = value == "-1" ? -1 : 1;
    } else if (key == "divisions") {
      // The bound of 100 and the floor tests come before the casts to int, which are then exact.
      if (!positiveNumbers(value, 2, numbers) || numbers[0] != std::floor(numbers[0]) ||
          numbers[1] != std::floor(numbers[1]) || numbers[0] > 100 || numbers[1] > 100) {
        *error = where + "divisions takes two whole numbers, up and across (8 10)";
        return false;
      }
      f.verticalDivisions = static_cast<int>(numbers[0]);
      f.horizontalDivisions = static_cast<int>(numbers[1]);
    } else if (key == "update_ms") {
      if (!positiveNumbers(value, 1, numbers) || numbers[0] > 60000) {
        *error = where + "update_ms takes milliseconds above 0, at most 60000";
        return false;
      }
      f.updateMillis = numbers[0];
    } else if (key == "scales") {
      if (!positiveNumbers(value, 2, numbers) || numbers[0] >= numbers[1]) {
        *error = where + "scales takes the least and the most volts per division (0.001 10)";
        return false;
      }
      f.leastScale = numbers[0];
      f.mostScale = numbers[1];
    } else {
      *error = where + "unknown key '" + key + "'";
      return false;
    }
  }
  // Keys outside this table may be left out. The table's order decides which missing key is named
  // when there are several.
  const struct {
    const char* key;
    bool missing;
  } required[] = {{"name", f.name.empty()},          {"idn", f.makers.empty()},
                  {"vpp", f.vppQuery.empty()},       {"phase", f.phaseQuery.empty()},
                  {"scale", f.scaleQuery.empty()},   {"set_scale", f.scaleSet.empty()},
                  {"timebase", f.timebaseQuery.empty()}, {"set_timebase", f.timebaseSet.empty()},
                  {"invalid", f.invalid.empty()}};
  for (const auto& r : required) {
    if (r.missing) {
      *error = std::string("no ") + r.key + " line";
      return false;
    }
  }
  *family = f;
  return true;
}
