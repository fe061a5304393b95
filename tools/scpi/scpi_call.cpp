/*
 * Joins a message's answers with semicolons and turns a wrong number or kind of parameters into
 * the SCPI error a handler returns.
 */
#include "tools/scpi/scpi_call.h"

void answerScpi(ScpiCall* call, const std::string& text) {
  // With answers empty the separator is still needed if earlier ones already went out: after a
  // held "1", a following "5" is stored as ";5".
  if (!call->answers.empty() || call->answeredBefore) call->answers += ';';
  call->answers += text;
}

ScpiError scpiNoParams(const ScpiUnit& unit) { return unit.params.empty() ? kScpiNoError : kScpiParameterNotAllowed; }

ScpiError scpiOneParam(const ScpiUnit& unit) {
  if (unit.params.empty()) return kScpiMissingParameter;
  return unit.params.size() == 1 ? kScpiNoError : kScpiParameterNotAllowed;
}

ScpiError scpiNumberError(ScpiNumberKind kind) {
  switch (kind) {
    case ScpiNumberKind::NotANumber: return kScpiInvalidCharacterData;
    case ScpiNumberKind::BadSuffix: return kScpiInvalidSuffix;
    default: return kScpiInvalidCharacterInNumber;
  }
}

ScpiError refuseMissingHardware(ScpiCall*) { return kScpiHardwareMissing; }

ScpiError scpiErrorSaying(ScpiCall* call, ScpiError error, const std::string& detail) {
  call->errorDetail = detail;
  return error;
}
