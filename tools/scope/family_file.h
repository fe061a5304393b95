#pragma once
// A family from a small text file, for a scope the program does not list:
//
//   # my scope
//   name = acme
//   idn = ACME                       (a maker *IDN? names; may repeat)
//   vpp = MEAS:VPP? CH{ch}
//   phase = MEAS:PHAS? CH{in},CH{out}
//   phase_sign = -1                  (-1: the answer is positive when the output lags)
//   scale = CH{ch}:SCAL?
//   set_scale = CH{ch}:SCAL {value}
//   timebase = TIM:SCAL?
//   set_timebase = TIM:SCAL {value}
//   invalid = 9.9E37                 (may repeat: a number, or a text such as ****)
//   divisions = 8 10                 (up, across; default 8 10)
//   update_ms = 100                  (default 100)
//   scales = 0.001 10                (least and most volts per division; default 0.001 10)
//
// Blank lines and lines starting with # are skipped; every other line is
// KEY = VALUE, each key known.
#include <string>

#include "tools/scope/scope_family.h"

// False with `error` naming the line and what is wrong, or the key missing.
bool parseFamilyFile(const std::string& text, ScopeFamily* family, std::string* error);
