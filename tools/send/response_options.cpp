/*
 * Turns the arguments of the response command into ResponseOptions, in two stages: a loop that
 * checks each option on its own, then checks on how the options fit together. The first problem
 * ends the parsing with false and a message in error. The combination checks wait for the loop's
 * end, so the order of the options does not matter to them.
 */
#include "tools/send/response_options.h"

#include "tools/common/option_argument.h"
#include "tools/common/frequency_text.h"

namespace {

bool scopeChannel(OptionArgument& option, int* channel) {
  return option.takeWhole(1, 8, "expected a scope channel, 1 to 8", channel);
}

}  // namespace

bool parseResponseOptions(int argc, const char* const* argv, int first, ResponseOptions* options, bool* json,
                          std::string* error) {
  *options = ResponseOptions{};
  bool scopeGiven = false, fromGiven = false, toGiven = false;
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    // The one short option; any other word without two leading dashes is refused below, an empty
    // one included.
    if (word == "-h") {
      options->help = true;
      continue;
    }
    if (word.compare(0, 2, "--") != 0) {
      *error = "response takes options only, not '" + word + "'";
      return false;
    }
    // Takes the address of i so that an option whose value is the next argument can move the loop
    // past it.
    OptionArgument option(argc, argv, &i, error);
    const std::string& name = option.name();
    // A reference, not a copy: it is read after takeValue has run.
    const std::string& value = option.value();
    if (name == "--help") {
      options->help = true;
    } else if (name == "--json" || name == "--lin") {
      if (!option.takeFlag(name == "--json" ? json : &options->lin)) return false;
    } else if (name == "--scope") {
      if (!option.takeValue()) return false;
      if (!parseScopeAddress(value, &options->scope, error)) return false;
      scopeGiven = true;
    } else if (name == "--family" || name == "--family-file" || name == "--csv" || name == "--svg") {
      std::string* field = name == "--family" ? &options->family
                           : name == "--family-file" ? &options->familyFile
                           : name == "--csv" ? &options->csv : &options->svg;
      if (!option.takeText(name == "--family" ? "expected a family's name" : "expected a file name", field))
        return false;
    } else if (name == "--channel") {
      if (!option.takeValue()) return false;
      // Just these two one-character texts pass, so "01" is refused and the digit subtraction
      // below can only give 1 or 2.
      if (value != "1" && value != "2") return option.bad("the generator has channels 1 and 2");
      options->channel = value[0] - '0';
    } else if (name == "--in") {
      if (!scopeChannel(option, &options->in)) return false;
    } else if (name == "--out") {
      if (!scopeChannel(option, &options->out)) return false;
    } else if (name == "--from" || name == "--to") {
      if (!option.takeValue()) return false;
      double hz = 0;
      if (!frequencyArgument(name.c_str(), value, &hz, error)) return false;
      (name == "--from" ? options->from : options->to) = hz;
      (name == "--from" ? fromGiven : toGiven) = true;
    } else if (name == "--points") {
      if (!option.takeWhole(1, 10000, "expected a number of points, 1 to 10000", &options->points)) return false;
    } else if (name == "--per-decade" || name == "--log") {
      if (!option.takeWhole(1, 1000, "expected points per decade, 1 to 1000", &options->perDecade)) return false;
    } else if (name == "--settle") {
      if (!option.takeWhole(0, 600000, "expected milliseconds, 0 to 600000", &options->settleMillis)) return false;
    } else if (name == "--periods") {
      if (!option.takeWhole(1, 100, "expected periods across the screen, 1 to 100", &options->periods)) return false;
    } else if (name == "--average") {
      if (!option.takeWhole(1, 100, "expected readings a point, 1 to 100", &options->average)) return false;
    } else {
      *error = "unknown option " + name + " for response";
      return false;
    }
  }
  // Help skips the checks below, so --help works without --scope, --from and --to; a bad option
  // before it still fails.
  if (options->help) return true;
  if (!scopeGiven || !fromGiven || !toGiven) {
    *error = "response needs --scope ADDRESS, --from F and --to F";
    return false;
  }
  // Zero stands for "not given" here, which works because both options accept numbers from 1 up.
  if (options->points != 0 && options->perDecade != 0) {
    *error = "--points and --per-decade are two ways of saying the same: give one";
    return false;
  }
  // Checked before the missing --points, so --lin --per-decade 10 is told about the conflict.
  if (options->lin && options->perDecade != 0) {
    *error = "--lin spaces --points evenly; --per-decade is always logarithmic";
    return false;
  }
  if (options->lin && options->points == 0) {
    *error = "--lin needs --points N";
    return false;
  }
  // Compares the final values, so giving one of the two can also clash with the other's default.
  if (options->in == options->out) {
    *error = "--in and --out are the same scope channel";
    return false;
  }
  // From here exactly one of points and perDecade is nonzero, which is what planResponse chooses
  // by.
  if (options->points == 0 && options->perDecade == 0) options->perDecade = kDefaultPerDecade;
  return true;
}
