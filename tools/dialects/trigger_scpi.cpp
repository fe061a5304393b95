/*
 * Carries out the trigger commands of a SCPI message on the generator's sweep and list runs. Each
 * handler checks its parameters first and touches the generator only when they pass. The trigger
 * source is kept in the channel's setup, while starting, triggering and stopping go to the run
 * functions, and an error one of them returns becomes the command's own. The tables at the end tie
 * command spellings to handlers.
 */
#include "tools/dialects/trigger_scpi.h"

#include <string>

#include "tools/dialects/generator.h"
#include "tools/dialects/scpi_values.h"
#include "tools/dialects/sweep_runs.h"

namespace {

Generator* generatorOf(const ScpiCall* call) { return static_cast<Generator*>(call->device->context); }
// Suffixes count from 1 and channels from 0, so suffix 1 is channels[0]; a suffix of 0 must not
// get here.
GeneratorChannel& channelOf(const ScpiCall* call) { return generatorOf(call)->channels[call->suffix - 1]; }

// The order must match TriggerSource, since the index found here is cast to it: 0 is Immediate, 1
// is Bus.
const char* const kSourceForms[] = {"IMMediate", "BUS"};
// Sources of bench generators that this one has no input for.
const char* const kMissingSources[] = {"EXTernal|TIMer|MANual|KEY|INTernal"};

ScpiError setTriggerSource(ScpiCall* call) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  const std::string_view param = call->unit->params[0];
  const int source = scpiChoice(param, kSourceForms, 2);
  // EXTernal is a known source without an input here, so it gets kScpiHardwareMissing; a word in
  // neither list gets kScpiIllegalParameterValue.
  if (source < 0) return scpiChoice(param, kMissingSources, 1) == 0 ? kScpiHardwareMissing : kScpiIllegalParameterValue;
  GeneratorChannel& channel = channelOf(call);
  // Stored before a waiting run is released, and kept even if triggerRuns then returns an error.
  channel.setup.trigger = static_cast<TriggerSource>(source);
  // A run waiting for its trigger goes at once when none is needed any more.
  if (channel.setup.trigger == TriggerSource::Immediate && channel.run.state == RunState::Armed)
    return triggerRuns(generatorOf(call), call->suffix);
  return kScpiNoError;
}

ScpiError triggerSourceQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, channelOf(call).setup.trigger == TriggerSource::Bus ? "BUS" : "IMM");
  return error;
}

ScpiError triggerNow(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  return error != kScpiNoError ? error : triggerRuns(generatorOf(call), call->suffix);
}

// Shared by INITiate and CONTinuous ON; the detail text is used only when the run is refused.
ScpiError initiate(ScpiCall* call, bool continuous) {
  std::string detail;
  const ScpiError error = initiateRun(generatorOf(call), call->suffix, continuous, call->client->id, &detail);
  return error == kScpiNoError ? error : scpiErrorSaying(call, error, detail);
}

ScpiError initiateOnce(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  return error != kScpiNoError ? error : initiate(call, false);
}

// ON starts a run at once; OFF lets the current pass finish, where ABORt stops it.
ScpiError setContinuous(ScpiCall* call) {
  ScpiError error = scpiOneParam(*call->unit);
  bool on = false;
  if (error == kScpiNoError) error = readScpiSwitch(call->unit->params[0], &on);
  if (error != kScpiNoError) return error;
  if (on) return initiate(call, true);
  endRunAfterPass(generatorOf(call), call->suffix);
  return kScpiNoError;
}

ScpiError continuousQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, channelOf(call).run.continuous ? "1" : "0");
  return error;
}

// Every run stops, CONTinuous ones too, and stays stopped.
ScpiError abortRuns(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) stopAllRuns(generatorOf(call), "ABORt");
  return error;
}

// *TRG carries no channel suffix, so 0, which is no channel's number, goes in its place.
ScpiError busTrigger(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  return error != kScpiNoError ? error : triggerRuns(generatorOf(call), 0);
}

constexpr ScpiCommonRow kCommons[] = {
    {"TRG", busTrigger, nullptr},
};

// The setter comes first and the query second; nullptr marks a form the command does not have.
constexpr ScpiRow kRows[] = {
    {":TRIGger#[:SEQuence]:SOURce", setTriggerSource, triggerSourceQuery},
    {":TRIGger#[:SEQuence][:IMMediate]", triggerNow, nullptr},
    {":INITiate#[:IMMediate]", initiateOnce, nullptr},
    {":INITiate#:CONTinuous", setContinuous, continuousQuery},
    {":ABORt", abortRuns, nullptr},
    // The rest of the trigger system (SLOPe, DELay, COUNt, ...): missing hardware.
    lackedScpiBranch(":TRIGger#"),
    lackedScpiBranch(":INITiate#"),
};

}  // namespace

const ScpiTable kTriggerScpi = {kRows, sizeof kRows / sizeof kRows[0], kCommons, sizeof kCommons / sizeof kCommons[0],
                                kGeneratorChannels};
