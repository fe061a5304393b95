#include "tools/scope/scope_reading.h"

#include <cmath>
#include <cstdlib>

namespace {

// The number `text` starts with, all of it a number but for a unit after it
// ("1.5E-3V", "-45.2"); false when it does not start with one.
bool leadingNumber(const std::string& text, double* value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const char* begin = text.c_str() + i;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(v)) return false;
  // strtod reads "inf", "nan" and hexadecimal too: a scope's number has a digit first or after its sign.
  const char first = (*begin == '+' || *begin == '-') ? begin[1] : begin[0];
  if (!((first >= '0' && first <= '9') || first == '.')) return false;
  for (const char* p = end; *p != '\0'; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '/')) return false;
  }
  *value = v;
  return true;
}

bool isNumberMarker(const std::string& marker, double* value) { return leadingNumber(marker, value); }

}  // namespace

ScopeAnswer readScopeAnswer(const std::string& answer, const ScopeFamily& family, double* value) {
  std::string text = answer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (const std::string& marker : family.invalid) {
    double markerValue = 0;
    if (!isNumberMarker(marker, &markerValue) && !marker.empty() && text.find(marker) != std::string::npos)
      return ScopeAnswer::Invalid;
  }
  // The value is the last field: after the last comma, else after the header's blank.
  std::size_t from = text.rfind(',');
  if (from == std::string::npos) {
    double whole = 0;
    from = leadingNumber(text, &whole) ? std::string::npos : text.rfind(' ', text.find_last_not_of(' '));
  }
  const std::string field = from == std::string::npos ? text : text.substr(from + 1);
  double v = 0;
  if (!leadingNumber(field, &v)) return ScopeAnswer::Unreadable;
  for (const std::string& marker : family.invalid) {
    double markerValue = 0;
    if (isNumberMarker(marker, &markerValue) && std::fabs(v) >= 0.99 * std::fabs(markerValue)) return ScopeAnswer::Invalid;
  }
  *value = v;
  return ScopeAnswer::Number;
}
