#pragma once
// A frequency as people write it, read whole or refused: the one reading of
// the sender's command line, its lists of frequencies and the web page's
// frequency fields.
#include <cstddef>
#include <string>

// The longest text read; a longer one is refused before it is looked at.
constexpr std::size_t kLongestFrequencyText = 1000;

// Reads `text` whole, as one of:
//   a decimal number: an optional sign, digits with an optional fraction
//   ("1000", "1.5", ".5", "2."), an optional exponent ("1e6", "2.5E-3"),
//   then an optional unit, with or without blanks before it: Hz and kHz in
//   any case, MHz with a capital M ("MHz", "MHZ", "Mhz"), or a bare k or K
//   (kilo) or M (mega); a small m ("mHz", "mhz", "mHZ", "m") is refused, as
//   it is millihertz in SI and megahertz to SCPI;
//   a "$" hexadecimal or "%" binary whole number, as the panel writes them,
//   after an optional sign and with nothing after it.
// Blanks (spaces, tabs) before and after are allowed. The value in hertz is
// the binary64 number nearest to the text's exact value, rounded half to
// even: a unit moves the decimal exponent before the conversion, so
// "1.001 MHz" is the number nearest 1001000, never 1.001 times 1e6. "-0" is 0.
// A sign is read, not judged: whether a frequency is usable is for the
// caller's range. False, with `hz` untouched and `why` saying what was not
// understood, for anything else (no number, a text after the number that is
// no unit, "nan", "inf", "0x10", "1,5") and for a value that binary64 cannot
// hold ("1e400", or "1e-400", which would become 0).
bool readFrequencyHz(const std::string& text, double* hz, std::string* why);

// The shortest decimal text without an exponent that reads back as exactly
// `hz` ("1000000", "0.1", "1.2589254117941673"), "-0" written "0"; also a
// JSON number, for a finite `hz`.
std::string frequencyText(double hz);

// readFrequencyHz for the argument `name` of the command line: false with
// "NAME 'TEXT' is not understood: WHY" in `error`.
bool frequencyArgument(const char* name, const std::string& text, double* hz, std::string* error);
