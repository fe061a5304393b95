#pragma once
// The parameters the generator's command sets read alike: numbers with
// units and SCPI's MINimum, MAXimum and DEFault, switches, and the queries
// that answer a setting or one of its bounds.
#include <string_view>

#include "tools/scpi/scpi_call.h"
#include "tools/scpi/scpi_number.h"

// What MINimum, MAXimum and DEFault stand for in a setting.
struct ScpiBounds {
  double minimum, maximum, byDefault;
};

// What a setting takes: from `lowest` to `highest`, `lowest` itself only when
// `lowestTaken` (a time above 0).
struct ScpiAccepted {
  double lowest, highest;
  bool lowestTaken;
};

// One number in `units`, or a keyword's value; kScpiDataOutOfRange outside
// what is accepted (NaN and infinity included), and the parameter errors of
// scpiNumberError.
ScpiError readScpiValue(std::string_view param, ScpiUnits units, ScpiBounds bounds, ScpiAccepted accepted,
                        double* value);

// The same for a unit of exactly one parameter.
ScpiError readScpiSetting(const ScpiUnit& unit, ScpiUnits units, ScpiBounds bounds, ScpiAccepted accepted,
                          double* value);

// A setting's query: without a parameter `value`; with MINimum, MAXimum or
// DEFault that bound.
ScpiError answerScpiSetting(ScpiCall* call, ScpiUnits units, ScpiBounds bounds, double value);

// ON, OFF, or a number (nonzero is ON); kScpiIllegalParameterValue for
// another word.
ScpiError readScpiSwitch(std::string_view param, bool* on);

// Which of `forms` ("FIXed|CW|SWEep|LIST") the parameter is, from 0; -1 for none.
int scpiChoice(std::string_view param, const char* const* forms, int count);
