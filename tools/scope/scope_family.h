#pragma once
// A scope's command dialect: the texts that read an amplitude and a phase and
// read and set the scales, the answers that mean "no valid measurement", and
// the screen's size. One table a family; an unlisted scope brings its own in
// a family file (family_file.h).
#include <string>
#include <vector>

struct ScopeFamily {
  std::string name;
  // A *IDN? answer whose maker (its first field) contains one of these, in
  // any case, is a scope of this family.
  std::vector<std::string> makers;
  // Command texts. {ch} is a channel's number, {in} and {out} those of the
  // input and the output, {value} a number the program writes.
  std::string vppQuery;       // peak-to-peak volts of {ch}
  std::string phaseQuery;     // the phase between {in} and {out}, in degrees
  double phaseSign = -1;      // times the answer gives the output's phase against the input (a lag is negative)
  std::string scaleQuery;     // volts per division of {ch}
  std::string scaleSet;
  std::string timebaseQuery;  // seconds per division
  std::string timebaseSet;
  // Answers meaning the scope has no valid measurement: a number (9.9E37:
  // any answer of at least its size) or a text the answer contains (****).
  std::vector<std::string> invalid;
  int verticalDivisions = 8;
  int horizontalDivisions = 10;
  double updateMillis = 100;  // the scope's own time to show a new screen
  double leastScale = 0.001;  // volts per division the scope offers
  double mostScale = 10;
};

// The built-in families: rigol, siglent, keysight.
const std::vector<ScopeFamily>& builtInScopeFamilies();

// The family called `name` (any case) among `families`; nullptr for none.
const ScopeFamily* findScopeFamily(const std::vector<ScopeFamily>& families, const std::string& name);

// The first family whose maker the *IDN? answer names; nullptr for none.
const ScopeFamily* scopeFamilyForIdn(const std::vector<ScopeFamily>& families, const std::string& idn);

// `text` with {ch}, {in}, {out} and {value} filled in.
std::string scopeCommand(const std::string& text, int channel, int in, int out, double value);

// The one-line list of the families' names: "rigol, siglent, keysight".
std::string scopeFamilyNames(const std::vector<ScopeFamily>& families);
