#pragma once
// SCPI numeric program data: a decimal number with an optional exponent and
// unit suffix, or one of the keywords MINimum, MAXimum and DEFault.
#include <string>
#include <string_view>

enum class ScpiNumberKind {
  Value,        // `value` holds the number, in the suffix's base unit
  Minimum,      // MIN or MINIMUM
  Maximum,      // MAX or MAXIMUM
  Default,      // DEF or DEFAULT
  NotANumber,   // character data that is none of the keywords
  BadNumber,    // starts like a number but breaks the syntax
  BadSuffix,    // a number with a suffix the parameter does not take
};

struct ScpiNumber {
  ScpiNumberKind kind;
  double value;  // +inf for a number too large for binary64
};

// Which unit suffixes a parameter takes.
enum class ScpiUnits { None, Hertz, Seconds };

// Reads one parameter (already cut at its comma and trimmed). Digits become
// binary64 with one rounding to nearest, ties to even, the suffix's power of
// ten included: "1.5KHZ" is read as 1.5e3. Suffixes are HZ, KHZ, MHZ and MAHZ
// (both megahertz: in SCPI "M" before "HZ" is mega, not milli) and GHZ, in
// any letter case, with blanks allowed before them; for seconds S, MS
// (milli), US and NS.
ScpiNumber parseScpiNumber(std::string_view text, ScpiUnits units);

// The text of a number in an answer: the shortest digits that read back as
// the same binary64, never in exponent form ("1000.0001639127731", "2").
std::string formatScpiDecimal(double value);
