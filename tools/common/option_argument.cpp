/*
 * Splits one argument into name and value and checks the value for the tool. Without an inline
 * value, takeValue moves the caller's index on at each call, so an option's value is to be taken
 * once. The readers take the value before they call bad, which quotes it.
 */
#include "tools/common/option_argument.h"

OptionArgument::OptionArgument(int argc, const char* const* argv, int* index, std::string* error)
    : argc_(argc), argv_(argv), index_(index), error_(error), name_(argv[*index]) {
  // The first '=' splits: "--a=b=c" has the name "--a" and the value "b=c".
  const std::size_t equals = name_.find('=');
  if (name_.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    value_ = name_.substr(equals + 1);
    name_.resize(equals);
    hasInlineValue_ = true;
  }
}

bool OptionArgument::takeValue() {
  if (hasInlineValue_) return true;
  if (*index_ + 1 >= argc_) {
    *error_ = name_ + " needs a value";
    return false;
  }
  value_ = argv_[++*index_];
  return true;
}

bool OptionArgument::bad(const char* what) {
  *error_ = name_ + ": " + what + ", not '" + value_ + "'";
  return false;
}

bool OptionArgument::takeFlag(bool* flag) {
  if (hasInlineValue_) return bad("takes no value");
  *flag = true;
  return true;
}

bool OptionArgument::takeText(const char* what, std::string* field) {
  if (!takeValue()) return false;
  if (value_.empty()) return bad(what);
  *field = value_;
  return true;
}

bool OptionArgument::takeWholeNumber(uint64_t minimum, uint64_t maximum, const char* what, uint64_t* number) {
  return takeValue() && (wholeNumber(value_, minimum, maximum, number) || bad(what));
}

bool wholeNumber(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t* value) {
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v < minimum || v > maximum) return false;
  *value = v;
  return true;
}
