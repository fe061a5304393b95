#include "tools/dialects/standard_scpi.h"

#include <string>

#include "tools/dialects/generator.h"
#include "tools/dialects/scpi_values.h"
#include "tools/dialects/sweep_runs.h"

namespace {

ScpiInstrument* instrumentOf(const ScpiCall* call) { return static_cast<ScpiInstrument*>(call->device->context); }

std::string formatHertz(double hz) { return formatScpiDecimal(hz); }

const char* const kShapeNames[] = {"SIN", "TRI", "RAMP", "SQU"};
const char* const kShapeForms[] = {"SINusoid", "TRIangle", "RAMP", "SQUare"};

ScpiError frequencyQuery(ScpiCall* call) {
  const ScpiUnit& unit = *call->unit;
  ScpiInstrument& instrument = *instrumentOf(call);
  const double reset = static_cast<double>(instrument.resetFreq[call->suffix - 1]);
  if (unit.params.size() > 1) return kScpiParameterNotAllowed;
  if (unit.params.empty()) {
    answerScpi(call, formatHertz(generatorChannelFrequency(instrument, call->suffix)));
    return kScpiNoError;
  }
  const ScpiNumber bound = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
  switch (bound.kind) {
    case ScpiNumberKind::Minimum: answerScpi(call, formatHertz(0.0)); return kScpiNoError;
    case ScpiNumberKind::Maximum: answerScpi(call, formatHertz(highestGeneratorFrequency(instrument))); return kScpiNoError;
    case ScpiNumberKind::Default:
      answerScpi(call, formatHertz(generatorOutputFrequency(instrument, reset)));
      return kScpiNoError;
    case ScpiNumberKind::Value: return kScpiIllegalParameterValue;
    default: return scpiNumberError(bound.kind);
  }
}

ScpiError setFrequency(ScpiCall* call) {
  const ScpiUnit& unit = *call->unit;
  ScpiInstrument& instrument = *instrumentOf(call);
  ScpiChannel& channel = instrument.channels[call->suffix - 1];
  const ScpiError error = scpiOneParam(unit);
  if (error != kScpiNoError) return error;
  const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
  double hz = 0.0;
  switch (number.kind) {
    case ScpiNumberKind::Value: hz = number.value; break;
    case ScpiNumberKind::Minimum: hz = 0.0; break;
    case ScpiNumberKind::Maximum: hz = highestGeneratorFrequency(instrument); break;
    case ScpiNumberKind::Default: hz = static_cast<double>(instrument.resetFreq[call->suffix - 1]); break;
    default: return scpiNumberError(number.kind);
  }
  if (!generatorFrequencyInRange(instrument, hz)) return kScpiDataOutOfRange;  // nothing stored, nothing sent
  stopRun(&instrument, call->suffix, "FREQuency");
  channel.freq = hz;
  return generatorChannelSends(channel) ? sendGeneratorFrequency(&instrument, call->suffix, hz) : kScpiNoError;
}

ScpiError outputQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, instrumentOf(call)->channels[call->suffix - 1].on ? "1" : "0");
  return error;
}

ScpiError setOutput(ScpiCall* call) {
  ScpiInstrument& instrument = *instrumentOf(call);
  ScpiChannel& channel = instrument.channels[call->suffix - 1];
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  bool on = false;
  const ScpiError param = readScpiSwitch(call->unit->params[0], &on);
  if (param != kScpiNoError) return param;
  if (!on) {
    stopRun(&instrument, call->suffix, "OUTPut OFF");  // an output that is off is sent nothing
    channel.on = false;  // the generator keeps its last frequency
    channel.switchingOn = 0;
    return kScpiNoError;
  }
  // A frequency from the settings that no word carries stays off.
  if (!generatorFrequencyInRange(instrument, channel.freq)) return kScpiSettingsConflict;
  stopRun(&instrument, call->suffix, "OUTPut ON");
  return switchGeneratorOn(&instrument, call->suffix);
}

ScpiError shapeQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  const int32_t shape = instrumentOf(call)->channels[call->suffix - 1].shape;
  if (error == kScpiNoError) answerScpi(call, kShapeNames[(shape >= 1 && shape <= 4 ? shape : 1) - 1]);
  return error;
}

ScpiError setShape(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  for (int shape = 1; shape <= 4; ++shape) {
    if (isScpiFormOf(call->unit->params[0], kShapeForms[shape - 1])) {
      instrumentOf(call)->channels[call->suffix - 1].shape = shape;
      return kScpiNoError;
    }
  }
  return kScpiIllegalParameterValue;
}

constexpr ScpiNode kSource = {"SOURce", true, kGeneratorChannels};
constexpr ScpiHandler kRefuse = refuseMissingHardware;

constexpr ScpiRow kRows[] = {
    {3, {kSource, {"FREQuency", false, 0}, {"CW|FIXed", true, 0}}, false, false, setFrequency, frequencyQuery},
    {2, {{"OUTPut", false, kGeneratorChannels}, {"STATe", true, 0}}, false, false, setOutput, outputQuery},
    {3, {kSource, {"FUNCtion", false, 0}, {"SHAPe", true, 0}}, false, false, setShape, shapeQuery},
    // Standard headers of a function generator that this one lacks: refused
    // as missing hardware, never taken as done.
    {2,
     {kSource, {"VOLTage|CURRent|POWer|AM|FM|PM|PWM|FSKey|BURSt|PHASe|MARKer|APPLy", false, kGeneratorChannels}},
     true, true, kRefuse, kRefuse},
    {3, {kSource, {"FREQuency", false, 0}, {"DEViation", false, 0}}, true, true, kRefuse, kRefuse},
    {2, {{"OUTPut", false, kGeneratorChannels}, {"LOAD|IMPedance|POLarity|SYNC|TRIGger", false, kGeneratorChannels}},
     true, true, kRefuse, kRefuse},
    {1, {{"APPLy", false, kGeneratorChannels}}, true, true, kRefuse, kRefuse},
};

}  // namespace

const ScpiTable kStandardScpi = {kRows, sizeof kRows / sizeof kRows[0], nullptr, 0};
