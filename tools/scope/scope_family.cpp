#include "tools/scope/scope_family.h"

#include <cstdio>

namespace {

// RIGOL MSO1000Z/DS1000Z Programming Guide (2-124 ff.: :MEASure:ITEM? <item>,
// <src>[,<src>], items VPP and RPHase, "9.9E37" when a result is invalid;
// :CHANnel<n>:SCALe, :TIMebase[:MAIN]:SCALe); the same texts on the MSO5000
// and DHO800/900 guides. The phase is that of the second source against the
// first (delay / period of the first x 360), positive when it lags. Twelve
// divisions across the DS1000Z's screen, eight up.
ScopeFamily rigol() {
  ScopeFamily f;
  f.name = "rigol";
  f.makers = {"RIGOL"};
  f.vppQuery = ":MEASure:ITEM? VPP,CHANnel{ch}";
  f.phaseQuery = ":MEASure:ITEM? RPHase,CHANnel{in},CHANnel{out}";
  f.scaleQuery = ":CHANnel{ch}:SCALe?";
  f.scaleSet = ":CHANnel{ch}:SCALe {value}";
  f.timebaseQuery = ":TIMebase:MAIN:SCALe?";
  f.timebaseSet = ":TIMebase:MAIN:SCALe {value}";
  f.invalid = {"9.9E37"};
  f.horizontalDivisions = 12;
  f.leastScale = 0.001;
  f.mostScale = 10;
  return f;
}

// SIGLENT SDS Series Digital Oscilloscope Programming Guide (EN11C): the
// PARAMETER_VALUE query C<n>:PAVA? PKPK, the MEASURE_DELAY query
// C<a>-C<b>:MEAD? PHA, VOLT_DIV C<n>:VDIV and TIME_DIV TDIV. Answers may carry
// their header and unit ("C1:PAVA PKPK,1.23E+00V"); "****" when a parameter
// cannot be measured. Ten divisions across, eight up.
ScopeFamily siglent() {
  ScopeFamily f;
  f.name = "siglent";
  f.makers = {"SIGLENT"};
  f.vppQuery = "C{ch}:PAVA? PKPK";
  f.phaseQuery = "C{in}-C{out}:MEAD? PHA";
  f.scaleQuery = "C{ch}:VDIV?";
  f.scaleSet = "C{ch}:VDIV {value}";
  f.timebaseQuery = "TDIV?";
  f.timebaseSet = "TDIV {value}";
  f.invalid = {"****"};
  f.leastScale = 0.0005;
  f.mostScale = 10;
  return f;
}

// Keysight InfiniiVision 1000 X / 2000 X / 3000 X Programmer's Guide:
// :MEASure:VPP? CHANnel<n>, :MEASure:PHASe? <source1>,<source2> ("phase =
// (delay / period of input 1) x 360"), :CHANnel<n>:SCALe, :TIMebase:SCALe;
// 9.9E+37 when a measurement cannot be made (a clipped waveform among them).
// Agilent-made InfiniiVisions answer *IDN? with AGILENT.
ScopeFamily keysight() {
  ScopeFamily f;
  f.name = "keysight";
  f.makers = {"KEYSIGHT", "AGILENT"};
  f.vppQuery = ":MEASure:VPP? CHANnel{ch}";
  f.phaseQuery = ":MEASure:PHASe? CHANnel{in},CHANnel{out}";
  f.scaleQuery = ":CHANnel{ch}:SCALe?";
  f.scaleSet = ":CHANnel{ch}:SCALe {value}";
  f.timebaseQuery = ":TIMebase:SCALe?";
  f.timebaseSet = ":TIMebase:SCALe {value}";
  f.invalid = {"9.9E37"};
  f.leastScale = 0.001;
  f.mostScale = 5;
  return f;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = upper(c);
  return result;
}

}  // namespace

const std::vector<ScopeFamily>& builtInScopeFamilies() {
  static const std::vector<ScopeFamily> families = {rigol(), siglent(), keysight()};
  return families;
}

const ScopeFamily* findScopeFamily(const std::vector<ScopeFamily>& families, const std::string& name) {
  for (const ScopeFamily& family : families) {
    if (upperCase(family.name) == upperCase(name)) return &family;
  }
  return nullptr;
}

const ScopeFamily* scopeFamilyForIdn(const std::vector<ScopeFamily>& families, const std::string& idn) {
  const std::string maker = upperCase(idn.substr(0, idn.find(',')));
  for (const ScopeFamily& family : families) {
    for (const std::string& name : family.makers) {
      if (!name.empty() && maker.find(upperCase(name)) != std::string::npos) return &family;
    }
  }
  return nullptr;
}

std::string scopeCommand(const std::string& text, int channel, int in, int out, double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%.9G", value);
  const struct {
    const char* field;
    std::string by;
  } fields[] = {{"{ch}", std::to_string(channel)},
                {"{in}", std::to_string(in)},
                {"{out}", std::to_string(out)},
                {"{value}", number}};
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    bool filled = false;
    for (const auto& f : fields) {
      const std::string field = f.field;
      if (text.compare(i, field.size(), field) == 0) {
        result += f.by;
        i += field.size();
        filled = true;
        break;
      }
    }
    if (!filled) result += text[i++];
  }
  return result;
}

std::string scopeFamilyNames(const std::vector<ScopeFamily>& families) {
  std::string names;
  for (const ScopeFamily& family : families) names += (names.empty() ? "" : ", ") + family.name;
  return names;
}
