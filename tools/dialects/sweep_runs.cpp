/*
 * Runs each channel's sweep or list as a small state machine: Idle, Armed while it waits for a
 * trigger, Running while steps fall due. A command plans a pass or starts an armed one, and
 * stepRuns, called again and again, sends the due steps and ends or repeats the pass. Both
 * commands and stepping work on the ChannelRun inside each channel and on the generator's list of
 * frames under way. The public functions that start, step or stop runs finish by refreshing the
 * operation status, so its rises are counted once the states have settled.
 */
#include "tools/dialects/sweep_runs.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "tools/dialects/pass_plan.h"

namespace {

// Without a clock the time stays 0, so only steps with offset 0 ever fall due.
uint64_t now(const Generator& generator) {
  return generator.nowMicros != nullptr ? generator.nowMicros(generator.context) : 0;
}

ChannelRun& runOf(Generator* generator, int channel) { return generator->channels[channel - 1].run; }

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
void noteOperation(Generator* generator) {
  const uint16_t condition = runsCondition(*generator);
  const uint16_t rose = static_cast<uint16_t>(condition & ~generator->operationCondition);
  generator->operationCondition = condition;
  // The bits are shared by the channels: if channel 2 starts sweeping while channel 1 already is,
  // the sweeping bit does not rise again and nothing is counted.
  for (int bit = 0; bit < 16; ++bit) generator->operationRises[bit] += (rose >> bit) & 1u;
}

// Sends nothing itself; the steps go out from stepOne. The start may lie in the past, which is how
// a continuous run keeps its rhythm.
void startPass(Generator* generator, int channel, uint64_t at) {
  ChannelRun& run = runOf(generator, channel);
  run.state = RunState::Running;
  run.passStart = at;
  run.next = 0;
  sayToUser(*generator, passName(channel, run.plan) + " started (" + secondsText(run.plan.offsets.back()) + ")");
}

// The list also holds frames of the other channel and frames that are no sweep steps, so both
// fields are compared.
bool stepsUnderWay(const Generator& generator, int channel) {
  for (const GeneratorFrameUnderWay& frame : generator.underWay) {
    if (frame.step && frame.channel == channel) return true;
  }
  return false;
}

// The steps of the channel not yet written, taken back; how many were.
std::size_t withdrawSteps(Generator* generator, int channel) {
  std::size_t withdrawn = 0;
  std::vector<GeneratorFrameUnderWay>& underWay = generator->underWay;
  // Walking from the end lets an entry be erased without shifting those still to be visited. A
  // frame that can't be withdrawn stays in the list.
  for (std::size_t i = underWay.size(); i-- > 0;) {
    const GeneratorFrameUnderWay& frame = underWay[i];
    if (!frame.step || frame.channel != channel || generator->withdrawFrame == nullptr) continue;
    if (!generator->withdrawFrame(generator->context, frame.ticket)) continue;
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    ++withdrawn;
  }
  return withdrawn;
}

void stopOne(Generator* generator, int channel, const std::string& why) {
  ChannelRun& run = runOf(generator, channel);
  if (run.state == RunState::Idle) return;
  // Withdrawn first, because the message counts only the steps not taken back: with 7 handed over
  // and 2 withdrawn it says 5 points. An armed run has sent nothing in this pass and ends without
  // a message.
  const std::size_t withdrawn = withdrawSteps(generator, channel);
  if (run.state == RunState::Running) {
    const uint64_t at = now(*generator);
    const uint64_t took = at > run.passStart ? at - run.passStart : 0;
    sayToUser(*generator, passName(channel, run.plan) + " stopped after " + std::to_string(run.next - withdrawn) +
                               " points, " + secondsText(took) + ": " + why);
  }
  run.state = RunState::Idle;
  run.continuous = false;
  run.lineFailed = false;
}

// One channel's steps that are due; then its pass's end, at most one a call.
void stepOne(Generator* generator, int channel, uint64_t at) {
  ChannelRun& run = runOf(generator, channel);
  // The flag may have been set since the last call, so it is looked at before anything more is
  // sent.
  if (run.lineFailed) {
    stopOne(generator, channel, "a step did not go out whole");
    return;
  }
  if (run.state != RunState::Running) return;
  const std::vector<uint64_t>& offsets = run.plan.offsets;
  const std::size_t count = run.plan.points.size();
  // Catches up after a late call: with offsets of 0, 100000 and 200000 microseconds, a call 250000
  // after the start sends all three steps, and the next deadline is still counted from the start.
  while (run.next < count && at >= run.passStart + offsets[run.next]) {
    const double hz = run.plan.points[run.next++];
    sendGeneratorStep(generator, channel, hz, run.starter);
    // Sending can itself mark the line as failed, so the flag is read again after each step,
    // before the next one goes out.
    if (run.lineFailed) {
      stopOne(generator, channel, "a step did not go out whole");
      return;
    }
  }
  // The offsets hold one entry more than the points, the last being the end of the final dwell.
  // Three points of 0.1 s end at 0.3 s, and later still if a step's frame is under way then.
  if (run.next < count || at < run.passStart + offsets[count] || stepsUnderWay(*generator, channel)) return;
  sayToUser(*generator, passName(channel, run.plan) + " ended after " + secondsText(at - run.passStart));
  if (!run.continuous) {
    run.state = RunState::Idle;
  } else if (generator->channels[channel - 1].setup.trigger == TriggerSource::Bus) {
    // Under the BUS source each pass of a continuous run needs a trigger of its own.
    run.state = RunState::Armed;
  } else {
    startPass(generator, channel, run.passStart + offsets[count]);  // where the last one's time ended: no drift
  }
}

}  // namespace

ScpiError initiateRun(Generator* generator, int channel, bool continuous, uint32_t starter,
                      std::string* detail) {
  GeneratorChannel& c = generator->channels[channel - 1];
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
  // Planned into a local, so that a refused plan leaves the channel's run untouched.
  PassPlan plan;
  const ScpiError error = planPass(*generator, channel, &plan, detail);
  if (error != kScpiNoError) return error;
  c.run = ChannelRun{};
  c.run.plan = std::move(plan);
  c.run.continuous = continuous;
  c.run.starter = starter;
  if (c.setup.trigger == TriggerSource::Bus) {
    c.run.state = RunState::Armed;
  } else {
    startPass(generator, channel, now(*generator));
  }
  // Sends the first step now instead of at the loop's next turn, and brings the operation status
  // up to date for both the armed and the started case.
  stepRuns(generator);
  return kScpiNoError;
}

// Does not touch the state. The run then ends in Idle after its pass, and from now on runsPending
// counts it.
void endRunAfterPass(Generator* generator, int channel) { runOf(generator, channel).continuous = false; }

// All runs the trigger names are started before any is stepped, so one *TRG can start both
// channels and their first steps go out in the same stepRuns call.
ScpiError triggerRuns(Generator* generator, int channel) {
  bool started = false;
  for (int c = 1; c <= kGeneratorChannels; ++c) {
    const bool named = channel == 0 ? generator->channels[c - 1].setup.trigger == TriggerSource::Bus : channel == c;
    if (!named || runOf(generator, c).state != RunState::Armed) continue;
    startPass(generator, c, now(*generator));
    started = true;
  }
  if (!started) return kScpiTriggerIgnored;
  stepRuns(generator);
  return kScpiNoError;
}

void stopRun(Generator* generator, int channel, const std::string& why) {
  stopOne(generator, channel, why);
  noteOperation(generator);
}

void stopAllRuns(Generator* generator, const std::string& why) {
  for (int c = 1; c <= kGeneratorChannels; ++c) stopOne(generator, c, why);
  noteOperation(generator);
}

void stepRuns(Generator* generator) {
  // One clock reading serves all channels, so they are judged against the same moment.
  const uint64_t at = now(*generator);
  for (int c = 1; c <= kGeneratorChannels; ++c) stepOne(generator, c, at);
  noteOperation(generator);
}

// Gives the earliest deadline over the channels, which may already have passed. When it returns
// false, dueMicros is left unwritten.
bool nextRunDeadline(const Generator& generator, uint64_t* dueMicros) {
  bool any = false;
  for (int c = 1; c <= kGeneratorChannels; ++c) {
    const ChannelRun& run = generator.channels[c - 1].run;
    uint64_t due = 0;
    if (run.lineFailed) {
      // A failed step is due at once, so that stepRuns comes round to stop the run.
      due = now(generator);
    } else if (run.state != RunState::Running) {
      continue;
    } else if (run.next < run.plan.points.size()) {
      due = run.passStart + run.plan.offsets[run.next];
    } else if (!stepsUnderWay(generator, c)) {
      due = run.passStart + run.plan.offsets.back();
    } else {
      continue;  // the line's own wait wakes the loop when the last step ends
    }
    *dueMicros = any && *dueMicros < due ? *dueMicros : due;
    any = true;
  }
  return any;
}

// A continuous run is left out because it has no end of its own to wait for.
bool runsPending(const Generator& generator) {
  for (const GeneratorChannel& c : generator.channels) {
    if (c.run.state != RunState::Idle && !c.run.continuous) return true;
  }
  return false;
}

// The channels are combined: with one sweeping and the other armed, both bits are set.
uint16_t runsCondition(const Generator& generator) {
  uint16_t condition = 0;
  for (const GeneratorChannel& c : generator.channels) {
    if (c.run.state == RunState::Running) condition |= kOperationSweeping;
    if (c.run.state == RunState::Armed) condition |= kOperationWaitingForTrigger;
  }
  return condition;
}
