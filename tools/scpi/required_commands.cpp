/*
 * Handles the commands through two tables of handlers, which the engine searches by header and
 * calls with a ScpiCall. A handler checks its parameters, then works on the client's registers and
 * error queue or calls the device's functions, and adds any answer to the call. It reports nothing
 * itself: the error it returns is queued by the engine. The device's reset, selfTest, identity and
 * completeOperations are called without a null check, so a device must supply them; catchUp and
 * operationCondition may be null.
 */
#include "tools/scpi/required_commands.h"

#include <cmath>
#include <string>

#include "tools/scpi/scpi_tree.h"

namespace {

void* deviceOf(const ScpiCall* call) { return call->device->context; }

// What the device owes the client, before its registers are read or cleared.
void catchUp(ScpiCall* call) {
  if (call->device->catchUp != nullptr) call->device->catchUp(deviceOf(call), call->client);
}

// A register value: a number that rounds to 0..most.
ScpiError registerParam(const ScpiUnit& unit, double most, double* value) {
  ScpiError error = scpiOneParam(unit);
  if (error != kScpiNoError) return error;
  const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::None);
  if (number.kind != ScpiNumberKind::Value) {
    // MIN, MAX and DEF are well-formed words that a register has no meaning for, so they get a
    // different error from text that is no number.
    if (number.kind == ScpiNumberKind::Minimum || number.kind == ScpiNumberKind::Maximum ||
        number.kind == ScpiNumberKind::Default)
      return kScpiIllegalParameterValue;
    return scpiNumberError(number.kind);
  }
  const double rounded = std::nearbyint(number.value);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. The
  // rounding comes first: 255.4 becomes 255 and passes for *ESE, while 255.6 becomes 256 and is
  // out of range.
  if (!(rounded >= 0.0 && rounded <= most)) return kScpiDataOutOfRange;
  *value = rounded;
  return kScpiNoError;
}

// *ESE and *SRE: 0..255.
ScpiError registerParam(const ScpiUnit& unit, uint8_t* value) {
  double rounded = 0.0;
  const ScpiError error = registerParam(unit, 255.0, &rounded);
  // The register is written only on success, so a refused parameter leaves the old mask in place;
  // the range check makes the cast lossless.
  if (error == kScpiNoError) *value = static_cast<uint8_t>(rounded);
  return error;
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
  // Has to come before the clearing: errors and events the device still owes would otherwise turn
  // up after *CLS. The enable masks are left as they are.
  catchUp(call);
  while (call->client->errorCount > 0) takeScpiError(call->client);
  call->client->esr = 0;
  call->client->operationEvent = 0;
  return kScpiNoError;
}

ScpiError operationComplete(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  call->device->completeOperations(deviceOf(call));
  // completeOperations returns only when the work is done, so the bit is never set early. The
  // query form answers "1" instead and leaves the register alone.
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
  // Reading clears the register, but a query refused for its parameters has delivered nothing and
  // so clears nothing.
  if (error == kScpiNoError) call->client->esr = 0;
  return error;
}

ScpiError setEventEnable(ScpiCall* call) { return registerParam(*call->unit, &call->client->ese); }
ScpiError eventEnableQuery(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->ese)); }
ScpiError setServiceEnable(ScpiCall* call) { return registerParam(*call->unit, &call->client->sre); }
ScpiError serviceEnableQuery(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->sre)); }

ScpiError statusByteQuery(ScpiCall* call) {
  catchUp(call);
  // An answer earlier in the same message counts as well: in *IDN?;*STB? the identity is already
  // in answers when the status byte is formed.
  const bool available = call->answerWaiting || !call->answers.empty();
  return answerPlain(call, std::to_string(scpiStatusByte(*call->client, available)));
}

ScpiError selfTestQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  // A pass is answered as "0", the reverse of the usual reading of a bool.
  if (error == kScpiNoError) answerScpi(call, call->device->selfTest(deviceOf(call)) ? "0" : "1");
  return error;
}

ScpiError nextError(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  std::string detail;
  // Takes the entry out of the queue, so repeated queries work through the errors. The parameter
  // check stands before it so that a refused query loses none.
  const ScpiError next = takeScpiError(call->client, &detail);
  answerScpi(call, formatScpiError(next, detail));
  return kScpiNoError;
}

ScpiError errorCount(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->errorCount)); }

// The SCPI version this instrument follows.
ScpiError version(ScpiCall* call) { return answerPlain(call, "1999.0"); }

// The headers served, in IEEE 488.2's definite length arbitrary block: #,
// the count of the length's digits, the length, the bytes.
ScpiError helpHeaders(ScpiCall* call) {
  const std::string list = scpiHeaderList(*call->tables);
  const std::string length = std::to_string(list.size());
  // For a list of 1234 bytes the answer starts with "#41234": four digits of length, then the
  // length. The list covers the engine's tables, not just the ones below.
  return answerPlain(call, "#" + std::to_string(length.size()) + length + list);
}

// SCPI-99's operation status register: the condition is the device's, the
// latched events and their enable mask the client's.
ScpiError operationEventQuery(ScpiCall* call) {
  catchUp(call);
  const ScpiError error = answerPlain(call, std::to_string(call->client->operationEvent));
  if (error == kScpiNoError) call->client->operationEvent = 0;
  return error;
}

ScpiError operationConditionQuery(ScpiCall* call) {
  const ScpiDevice& device = *call->device;
  // Asked of the device at each query and not latched, so reading it clears nothing, unlike the
  // event register.
  const uint16_t condition = device.operationCondition != nullptr ? device.operationCondition(device.context) : 0;
  return answerPlain(call, std::to_string(condition));
}

// Bit 15 of a SCPI register is never used, so the mask is 0..32767.
ScpiError setOperationEnable(ScpiCall* call) {
  double mask = 0.0;
  const ScpiError error = registerParam(*call->unit, 32767.0, &mask);
  if (error == kScpiNoError) call->client->operationEnable = static_cast<uint16_t>(mask);
  return error;
}

ScpiError operationEnableQuery(ScpiCall* call) { return answerPlain(call, std::to_string(call->client->operationEnable)); }

ScpiError presetStatus(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  // Only the enable mask is reset; latched events and queued errors stay.
  if (error == kScpiNoError) call->client->operationEnable = 0;
  return error;
}

// A nullptr marks a form that does not exist, set first and query second. The engine answers it
// with kScpiUndefinedHeader, so *IDN without its question mark is refused like an unknown header.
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

// Nodes in square brackets may be left out, so :SYST:ERR? and :SYST:ERR:NEXT? both reach
// nextError.
constexpr ScpiRow kRows[] = {
    {":SYSTem:ERRor[:NEXT]", nullptr, nextError},
    {":SYSTem:ERRor:COUNt", nullptr, errorCount},
    {":SYSTem:VERSion", nullptr, version},
    {":SYSTem:HELP:HEADers", nullptr, helpHeaders},
    {":STATus:OPERation[:EVENt]", nullptr, operationEventQuery},
    {":STATus:OPERation:CONDition", nullptr, operationConditionQuery},
    {":STATus:OPERation:ENABle", setOperationEnable, operationEnableQuery},
    {":STATus:PRESet", presetStatus, nullptr},
};

}  // namespace

// The row counts are computed from the arrays, so a new row needs no other change here.
const ScpiTable kRequiredCommands = {kRows, sizeof kRows / sizeof kRows[0], kCommons,
                                     sizeof kCommons / sizeof kCommons[0], 0};
