/*
 * Turns standard SCPI headers into reads and writes of one GeneratorChannel, reached through the
 * engine's device context and the call's channel suffix. The setters read and check their
 * parameter before they change the channel, so a refused command leaves frequency, output, shape
 * and any sweep as they were. Frequency and output changes first stop the channel's sweep run,
 * then update the channel, and a frame is sent only for a channel that is sending. Headers with no
 * handler here are listed as lacking hardware.
 */
#include "tools/dialects/standard_scpi.h"

#include <string>

#include "tools/dialects/generator.h"
#include "tools/dialects/scpi_values.h"
#include "tools/dialects/sweep_runs.h"

namespace {

// The handlers below use the suffix less one as an index without checking it, so it must already
// lie between 1 and kGeneratorChannels when they run.
Generator* generatorOf(const ScpiCall* call) { return static_cast<Generator*>(call->device->context); }

std::string formatHertz(double hz) { return formatScpiDecimal(hz); }

// Both arrays are indexed by the channel's shape number less one and must keep the same order:
// SQUare is accepted at index 3, stored as 4 and answered as SQU.
const char* const kShapeNames[] = {"SIN", "TRI", "RAMP", "SQU"};
const char* const kShapeForms[] = {"SINusoid", "TRIangle", "RAMP", "SQUare"};

// With no parameter this answers the channel's current frequency; with MINimum, MAXimum or DEFault
// it answers what that word stands for and changes nothing. A plain number is refused, as there is
// nothing to look up for it.
ScpiError frequencyQuery(ScpiCall* call) {
  const ScpiUnit& unit = *call->unit;
  Generator& generator = *generatorOf(call);
  const double reset = static_cast<double>(generator.resetFreq[call->suffix - 1]);
  if (unit.params.size() > 1) return kScpiParameterNotAllowed;
  if (unit.params.empty()) {
    answerScpi(call, formatHertz(generatorChannelFrequency(generator, call->suffix)));
    return kScpiNoError;
  }
  const ScpiNumber bound = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
  switch (bound.kind) {
    case ScpiNumberKind::Minimum: answerScpi(call, formatHertz(0.0)); return kScpiNoError;
    case ScpiNumberKind::Maximum: answerScpi(call, formatHertz(highestGeneratorFrequency(generator))); return kScpiNoError;
    case ScpiNumberKind::Default:
      answerScpi(call, formatHertz(generatorOutputFrequency(generator, reset)));
      return kScpiNoError;
    case ScpiNumberKind::Value: return kScpiIllegalParameterValue;
    default: return scpiNumberError(bound.kind);
  }
}

// Stores the frequency even while the output is off, so that a later OUTPut ON has it to start
// from.
ScpiError setFrequency(ScpiCall* call) {
  const ScpiUnit& unit = *call->unit;
  Generator& generator = *generatorOf(call);
  GeneratorChannel& channel = generator.channels[call->suffix - 1];
  const ScpiError error = scpiOneParam(unit);
  if (error != kScpiNoError) return error;
  const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
  double hz = 0.0;
  switch (number.kind) {
    case ScpiNumberKind::Value: hz = number.value; break;
    case ScpiNumberKind::Minimum: hz = 0.0; break;
    case ScpiNumberKind::Maximum: hz = highestGeneratorFrequency(generator); break;
    case ScpiNumberKind::Default: hz = static_cast<double>(generator.resetFreq[call->suffix - 1]); break;
    default: return scpiNumberError(number.kind);
  }
  if (!generatorFrequencyInRange(generator, hz)) return kScpiDataOutOfRange;  // nothing stored, nothing sent
  // The run ends before the new frequency is stored and sent; otherwise a later sweep step would
  // replace it. This happens even if the frequency is unchanged.
  stopRun(&generator, call->suffix, "FREQuency");
  channel.freq = hz;
  if (generatorChannelSends(channel)) sendGeneratorFrequency(&generator, call->suffix, hz);
  return kScpiNoError;
}

ScpiError outputQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, generatorOf(call)->channels[call->suffix - 1].on ? "1" : "0");
  return error;
}

// The range check for ON comes before stopRun, so an ON refused with a settings conflict leaves a
// run going. An accepted ON ends the run, even if the output was on already.
ScpiError setOutput(ScpiCall* call) {
  Generator& generator = *generatorOf(call);
  GeneratorChannel& channel = generator.channels[call->suffix - 1];
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  bool on = false;
  const ScpiError param = readScpiSwitch(call->unit->params[0], &on);
  if (param != kScpiNoError) return param;
  if (!on) {
    stopRun(&generator, call->suffix, "OUTPut OFF");  // an output that is off is sent nothing
    channel.on = false;  // the generator keeps its last frequency
    channel.switchingOn = 0;
    return kScpiNoError;
  }
  // A frequency from the settings that no word carries stays off.
  if (!generatorFrequencyInRange(generator, channel.freq)) return kScpiSettingsConflict;
  stopRun(&generator, call->suffix, "OUTPut ON");
  switchGeneratorOn(&generator, call->suffix);
  return kScpiNoError;
}

ScpiError shapeQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  const int32_t shape = generatorOf(call)->channels[call->suffix - 1].shape;
  // The shape is a stored integer that may lie outside 1 to 4; such a value, 0 or 7 for instance,
  // is answered as SIN instead of indexing past the names.
  if (error == kScpiNoError) answerScpi(call, kShapeNames[(shape >= 1 && shape <= 4 ? shape : 1) - 1]);
  return error;
}

ScpiError setShape(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  for (int shape = 1; shape <= 4; ++shape) {
    if (isScpiFormOf(call->unit->params[0], kShapeForms[shape - 1])) {
      generatorOf(call)->channels[call->suffix - 1].shape = shape;
      return kScpiNoError;
    }
  }
  return kScpiIllegalParameterValue;
}

constexpr ScpiRow kRows[] = {
    {"[:SOURce#]:FREQuency[:CW|FIXed]", setFrequency, frequencyQuery},
    {":OUTPut#[:STATe]", setOutput, outputQuery},
    {"[:SOURce#]:FUNCtion[:SHAPe]", setShape, shapeQuery},
    // Standard headers of a function generator that this one lacks: refused
    // as missing hardware, never taken as done.
    lackedScpiBranch("[:SOURce#]:VOLTage|CURRent|POWer|AM|FM|PM|PWM|FSKey|BURSt|PHASe|MARKer|APPLy#"),
    lackedScpiBranch("[:SOURce#]:FREQuency:DEViation"),
    lackedScpiBranch(":OUTPut#:LOAD|IMPedance|POLarity|SYNC|TRIGger#"),
    lackedScpiBranch(":APPLy#"),
};

}  // namespace

const ScpiTable kStandardScpi = {kRows, sizeof kRows / sizeof kRows[0], nullptr, 0, kGeneratorChannels};
