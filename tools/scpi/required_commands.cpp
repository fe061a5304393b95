#include "tools/scpi/required_commands.h"

#include <cmath>
#include <string>

#include "tools/scpi/scpi_tree.h"

namespace {

void* deviceOf(const ScpiCall* call) { return call->device->context; }

// A register value for *ESE and *SRE: a number that rounds to 0..255.
ScpiError registerParam(const ScpiUnit& unit, uint8_t* value) {
  ScpiError error = scpiOneParam(unit);
  if (error != kScpiNoError) return error;
  const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::None);
  if (number.kind != ScpiNumberKind::Value) {
    if (number.kind == ScpiNumberKind::Minimum || number.kind == ScpiNumberKind::Maximum ||
        number.kind == ScpiNumberKind::Default)
      return kScpiIllegalParameterValue;
    return scpiNumberError(number.kind);
  }
  const double rounded = std::nearbyint(number.value);
  if (!(rounded >= 0.0 && rounded <= 255.0)) return kScpiDataOutOfRange;
  *value = static_cast<uint8_t>(rounded);
  return kScpiNoError;
}

// A query with no parameters that answers `text`.
ScpiError answerPlain(ScpiCall* call, const std::string& text) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, text);
  return error;
}

ScpiError identify(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, call->device->identity(deviceOf(call)));
  return error;
}

ScpiError reset(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) call->device->reset(deviceOf(call));
  return error;
}

ScpiError clearStatus(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  while (call->client->errorCount > 0) takeScpiError(call->client);
  call->client->esr = 0;
  return kScpiNoError;
}

ScpiError operationComplete(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  call->device->completeOperations(deviceOf(call));
  call->client->esr |= kEsrOperationComplete;
  return kScpiNoError;
}

ScpiError operationCompleteQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  call->device->completeOperations(deviceOf(call));
  answerScpi(call, "1");
  return kScpiNoError;
}

ScpiError waitToContinue(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) call->device->completeOperations(deviceOf(call));
  return error;
}

ScpiError eventStatusQuery(ScpiCall* call) {
  const ScpiError error = answerPlain(call, std::to_string(call->client->esr));
  if (error == kScpiNoError) call->client->esr = 0;
  return error;
}

ScpiError setEventEnable(ScpiCall* call) { return registerParam(*call->unit, &call->client->ese); }
ScpiError eventEnableQuery(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->ese)); }
ScpiError setServiceEnable(ScpiCall* call) { return registerParam(*call->unit, &call->client->sre); }
ScpiError serviceEnableQuery(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->sre)); }

ScpiError statusByteQuery(ScpiCall* call) {
  const bool available = call->answerWaiting || !call->answers.empty();
  return answerPlain(call, std::to_string(scpiStatusByte(*call->client, available)));
}

ScpiError selfTestQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, call->device->selfTest(deviceOf(call)) ? "0" : "1");
  return error;
}

ScpiError nextError(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, formatScpiError(takeScpiError(call->client)));
  return error;
}

ScpiError errorCount(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->errorCount)); }

// The SCPI version this instrument follows.
ScpiError version(ScpiCall* call) { return answerPlain(call, "1999.0"); }

// The headers served, in IEEE 488.2's definite length arbitrary block: #,
// the count of the length's digits, the length, the bytes.
ScpiError helpHeaders(ScpiCall* call) {
  const std::string list = scpiHeaderList(*call->tables);
  const std::string length = std::to_string(list.size());
  return answerPlain(call, "#" + std::to_string(length.size()) + length + list);
}

constexpr ScpiCommonRow kCommons[] = {
    {"IDN", nullptr, identify},
    {"RST", reset, nullptr},
    {"CLS", clearStatus, nullptr},
    {"OPC", operationComplete, operationCompleteQuery},
    {"WAI", waitToContinue, nullptr},
    {"ESR", nullptr, eventStatusQuery},
    {"ESE", setEventEnable, eventEnableQuery},
    {"SRE", setServiceEnable, serviceEnableQuery},
    {"STB", nullptr, statusByteQuery},
    {"TST", nullptr, selfTestQuery},
};

constexpr ScpiRow kRows[] = {
    {":SYSTem:ERRor[:NEXT]", nullptr, nextError},
    {":SYSTem:ERRor:COUNt", nullptr, errorCount},
    {":SYSTem:VERSion", nullptr, version},
    {":SYSTem:HELP:HEADers", nullptr, helpHeaders},
};

}  // namespace

const ScpiTable kRequiredCommands = {kRows, sizeof kRows / sizeof kRows[0], kCommons,
                                     sizeof kCommons / sizeof kCommons[0], 0};
