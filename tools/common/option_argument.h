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

 private:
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
