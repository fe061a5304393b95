#include "tools/send/frequency_text.h"

#include "base/numbers.h"

bool readsDigit(const std::string& text) {
  // The same steps as parseNumber up to its first digit: the panel would read
  // 0 from every text that stops before one.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size()) return false;
  const char base = text[i] == '$' || text[i] == '%' ? text[i++] : '\0';
  if (i >= text.size()) return false;
  const char c = text[i];
  if (base == '%') return c == '0' || c == '1';
  if (base == '$') return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  return c >= '0' && c <= '9';
}

bool readFrequency(const std::string& text, int32_t* freq) {
  if (!readsDigit(text)) return false;
  *freq = low32(parseNumber(text));
  return true;
}
