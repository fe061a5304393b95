#include "tools/dialects/sweep_runs.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "tools/dialects/pass_plan.h"

namespace {

uint64_t now(const ScpiInstrument& instrument) {
  return instrument.nowMicros != nullptr ? instrument.nowMicros(instrument.context) : 0;
}

ChannelRun& runOf(ScpiInstrument* instrument, int channel) { return instrument->channels[channel - 1].run; }

std::string secondsText(uint64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(micros) / 1e6);
  return text;
}

// "channel 1: sweep of 41 points from 10 to 100000 Hz"
std::string passName(int channel, const PassPlan& plan) {
  return "channel " + std::to_string(channel) + ": " + (plan.list ? "list of " : "sweep of ") + passSpanText(plan);
}

// The operation status condition as it now is; each bit that rose is
// counted, for every client's event register.
void noteOperation(ScpiInstrument* instrument) {
  const uint16_t condition = runsCondition(*instrument);
  const uint16_t rose = static_cast<uint16_t>(condition & ~instrument->operationCondition);
  instrument->operationCondition = condition;
  for (int bit = 0; bit < 16; ++bit) instrument->operationRises[bit] += (rose >> bit) & 1u;
}

void startPass(ScpiInstrument* instrument, int channel, uint64_t at) {
  ChannelRun& run = runOf(instrument, channel);
  run.state = RunState::Running;
  run.passStart = at;
  run.next = 0;
  sayToUser(*instrument, passName(channel, run.plan) + " started (" + secondsText(run.plan.offsets.back()) + ")");
}

bool stepsUnderWay(const ScpiInstrument& instrument, int channel) {
  for (const ScpiFrameUnderWay& frame : instrument.underWay) {
    if (frame.step && frame.channel == channel) return true;
  }
  return false;
}

// The steps of the channel not yet written, taken back; how many were.
std::size_t withdrawSteps(ScpiInstrument* instrument, int channel) {
  std::size_t withdrawn = 0;
  std::vector<ScpiFrameUnderWay>& underWay = instrument->underWay;
  for (std::size_t i = underWay.size(); i-- > 0;) {
    const ScpiFrameUnderWay& frame = underWay[i];
    if (!frame.step || frame.channel != channel || instrument->withdrawFrame == nullptr) continue;
    if (!instrument->withdrawFrame(instrument->context, frame.ticket)) continue;
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    ++withdrawn;
  }
  return withdrawn;
}

void stopOne(ScpiInstrument* instrument, int channel, const std::string& why) {
  ChannelRun& run = runOf(instrument, channel);
  if (run.state == RunState::Idle) return;
  const std::size_t withdrawn = withdrawSteps(instrument, channel);
  if (run.state == RunState::Running) {
    const uint64_t at = now(*instrument);
    const uint64_t took = at > run.passStart ? at - run.passStart : 0;
    sayToUser(*instrument, passName(channel, run.plan) + " stopped after " + std::to_string(run.next - withdrawn) +
                               " points, " + secondsText(took) + ": " + why);
  }
  run.state = RunState::Idle;
  run.continuous = false;
  run.lineFailed = false;
}

// One channel's steps that are due; then its pass's end, at most one a call.
void stepOne(ScpiInstrument* instrument, int channel, uint64_t at) {
  ChannelRun& run = runOf(instrument, channel);
  if (run.lineFailed) {
    stopOne(instrument, channel, "a step did not go out whole");
    return;
  }
  if (run.state != RunState::Running) return;
  const std::vector<uint64_t>& offsets = run.plan.offsets;
  const std::size_t count = run.plan.points.size();
  while (run.next < count && at >= run.passStart + offsets[run.next]) {
    const double hz = run.plan.points[run.next++];
    sendGeneratorStep(instrument, channel, hz, run.starter);
    if (run.lineFailed) {
      stopOne(instrument, channel, "a step did not go out whole");
      return;
    }
  }
  if (run.next < count || at < run.passStart + offsets[count] || stepsUnderWay(*instrument, channel)) return;
  sayToUser(*instrument, passName(channel, run.plan) + " ended after " + secondsText(at - run.passStart));
  if (!run.continuous) {
    run.state = RunState::Idle;
  } else if (instrument->channels[channel - 1].setup.trigger == TriggerSource::Bus) {
    run.state = RunState::Armed;
  } else {
    startPass(instrument, channel, run.passStart + offsets[count]);  // where the last one's time ended: no drift
  }
}

}  // namespace

ScpiError initiateRun(ScpiInstrument* instrument, int channel, bool continuous, uint32_t starter,
                      std::string* detail) {
  ScpiChannel& c = instrument->channels[channel - 1];
  if (c.run.state != RunState::Idle) {
    if (continuous) {
      c.run.continuous = true;
      return kScpiNoError;
    }
    *detail = "channel " + std::to_string(channel) + "'s sweep is initiated already";
    return kScpiInitIgnored;
  }
  if (!generatorChannelSends(c)) {
    *detail = "channel " + std::to_string(channel) + " is off; OUTPut" + std::to_string(channel) + " ON first";
    return kScpiSettingsConflict;
  }
  PassPlan plan;
  const ScpiError error = planPass(*instrument, channel, &plan, detail);
  if (error != kScpiNoError) return error;
  c.run = ChannelRun{};
  c.run.plan = std::move(plan);
  c.run.continuous = continuous;
  c.run.starter = starter;
  if (c.setup.trigger == TriggerSource::Bus) {
    c.run.state = RunState::Armed;
  } else {
    startPass(instrument, channel, now(*instrument));
  }
  stepRuns(instrument);
  return kScpiNoError;
}

void endRunAfterPass(ScpiInstrument* instrument, int channel) { runOf(instrument, channel).continuous = false; }

ScpiError triggerRuns(ScpiInstrument* instrument, int channel) {
  bool started = false;
  for (int c = 1; c <= kGeneratorChannels; ++c) {
    const bool named = channel == 0 ? instrument->channels[c - 1].setup.trigger == TriggerSource::Bus : channel == c;
    if (!named || runOf(instrument, c).state != RunState::Armed) continue;
    startPass(instrument, c, now(*instrument));
    started = true;
  }
  if (!started) return kScpiTriggerIgnored;
  stepRuns(instrument);
  return kScpiNoError;
}

void stopRun(ScpiInstrument* instrument, int channel, const std::string& why) {
  stopOne(instrument, channel, why);
  noteOperation(instrument);
}

void stopAllRuns(ScpiInstrument* instrument, const std::string& why) {
  for (int c = 1; c <= kGeneratorChannels; ++c) stopOne(instrument, c, why);
  noteOperation(instrument);
}

void stepRuns(ScpiInstrument* instrument) {
  const uint64_t at = now(*instrument);
  for (int c = 1; c <= kGeneratorChannels; ++c) stepOne(instrument, c, at);
  noteOperation(instrument);
}

bool nextRunDeadline(const ScpiInstrument& instrument, uint64_t* dueMicros) {
  bool any = false;
  for (int c = 1; c <= kGeneratorChannels; ++c) {
    const ChannelRun& run = instrument.channels[c - 1].run;
    uint64_t due = 0;
    if (run.lineFailed) {
      due = now(instrument);
    } else if (run.state != RunState::Running) {
      continue;
    } else if (run.next < run.plan.points.size()) {
      due = run.passStart + run.plan.offsets[run.next];
    } else if (!stepsUnderWay(instrument, c)) {
      due = run.passStart + run.plan.offsets.back();
    } else {
      continue;  // the line's own wait wakes the loop when the last step ends
    }
    *dueMicros = any && *dueMicros < due ? *dueMicros : due;
    any = true;
  }
  return any;
}

bool runsPending(const ScpiInstrument& instrument) {
  for (const ScpiChannel& c : instrument.channels) {
    if (c.run.state != RunState::Idle && !c.run.continuous) return true;
  }
  return false;
}

uint16_t runsCondition(const ScpiInstrument& instrument) {
  uint16_t condition = 0;
  for (const ScpiChannel& c : instrument.channels) {
    if (c.run.state == RunState::Running) condition |= kOperationSweeping;
    if (c.run.state == RunState::Armed) condition |= kOperationWaitingForTrigger;
  }
  return condition;
}
