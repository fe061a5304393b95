#include "tools/dialects/scpi_values.h"

#include <cmath>

#include "tools/scpi/scpi_tree.h"

ScpiError readScpiValue(std::string_view param, ScpiUnits units, ScpiBounds bounds, ScpiAccepted accepted,
                        double* value) {
  const ScpiNumber number = parseScpiNumber(param, units);
  double v = 0.0;
  switch (number.kind) {
    case ScpiNumberKind::Value: v = number.value; break;
    case ScpiNumberKind::Minimum: v = bounds.minimum; break;
    case ScpiNumberKind::Maximum: v = bounds.maximum; break;
    case ScpiNumberKind::Default: v = bounds.byDefault; break;
    default: return scpiNumberError(number.kind);
  }
  const bool low = accepted.lowestTaken ? v >= accepted.lowest : v > accepted.lowest;
  if (!(low && v <= accepted.highest)) return kScpiDataOutOfRange;
  *value = v;
  return kScpiNoError;
}

ScpiError readScpiSetting(const ScpiUnit& unit, ScpiUnits units, ScpiBounds bounds, ScpiAccepted accepted,
                          double* value) {
  const ScpiError error = scpiOneParam(unit);
  return error != kScpiNoError ? error : readScpiValue(unit.params[0], units, bounds, accepted, value);
}

ScpiError answerScpiSetting(ScpiCall* call, ScpiUnits units, ScpiBounds bounds, double value) {
  const ScpiUnit& unit = *call->unit;
  if (unit.params.size() > 1) return kScpiParameterNotAllowed;
  if (unit.params.empty()) {
    answerScpi(call, formatScpiDecimal(value));
    return kScpiNoError;
  }
  const ScpiNumber bound = parseScpiNumber(unit.params[0], units);
  switch (bound.kind) {
    case ScpiNumberKind::Minimum: answerScpi(call, formatScpiDecimal(bounds.minimum)); return kScpiNoError;
    case ScpiNumberKind::Maximum: answerScpi(call, formatScpiDecimal(bounds.maximum)); return kScpiNoError;
    case ScpiNumberKind::Default: answerScpi(call, formatScpiDecimal(bounds.byDefault)); return kScpiNoError;
    case ScpiNumberKind::Value: return kScpiIllegalParameterValue;
    default: return scpiNumberError(bound.kind);
  }
}

ScpiError readScpiSwitch(std::string_view param, bool* on) {
  if (sameScpiWord(param, "ON") || sameScpiWord(param, "OFF")) {
    *on = sameScpiWord(param, "ON");
    return kScpiNoError;
  }
  const ScpiNumber number = parseScpiNumber(param, ScpiUnits::None);
  if (number.kind == ScpiNumberKind::NotANumber) return kScpiIllegalParameterValue;
  if (number.kind != ScpiNumberKind::Value) return scpiNumberError(number.kind);
  *on = std::nearbyint(number.value) != 0.0;  // a boolean as a number: nonzero is ON
  return kScpiNoError;
}

int scpiChoice(std::string_view param, const char* const* forms, int count) {
  for (int i = 0; i < count; ++i) {
    if (isScpiFormOf(param, forms[i])) return i;
  }
  return -1;
}
