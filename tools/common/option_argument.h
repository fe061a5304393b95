#pragma once
// One option of a tool's command line, "--name" or "--name=value": the value
// is split off at "=", or taken from the next argument when the option wants
// one, and the errors read alike in every tool.
#include <cstdint>
#include <string>

class OptionArgument {
 public:
  // The argument is argv[*index]; takeValue steps *index past a value taken
  // from the next argument. Only an argument that begins with "--" has an
  // inline value: any other is its own name.
  OptionArgument(int argc, const char* const* argv, int* index, std::string* error);

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  bool hasInlineValue() const { return hasInlineValue_; }

  // The option's value: what follows "=", else the next argument. False, with
  // the error said, when the command line ends first.
  bool takeValue();
  // Says "NAME: WHAT, not 'VALUE'" and gives false.
  bool bad(const char* what);

  // The readers every option of the tools goes through; each false, with
  // the error said, for a value it does not take:
  // an option without a value sets `flag` ("takes no value" for NAME=VALUE);
  bool takeFlag(bool* flag);
  // a value that may not be empty (`what`: "expected a file name");
  bool takeText(const char* what, std::string* field);
  // a whole number from `minimum` to `maximum` (wholeNumber below).
  template <typename Whole>
  bool takeWhole(uint64_t minimum, uint64_t maximum, const char* what, Whole* field) {
    uint64_t number = 0;
    if (!takeWholeNumber(minimum, maximum, what, &number)) return false;
    *field = static_cast<Whole>(number);
    return true;
  }

 private:
  bool takeWholeNumber(uint64_t minimum, uint64_t maximum, const char* what, uint64_t* number);

  int argc_;
  const char* const* argv_;
  int* index_;
  std::string* error_;
  std::string name_;
  std::string value_;
  bool hasInlineValue_ = false;
};

// A whole number of plain decimal digits (at most ten), from `minimum` to
// `maximum`, as the tools' numeric options take them.
bool wholeNumber(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t* value);
