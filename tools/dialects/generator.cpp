/*
 * Keeps the channels' state in step with the frames queued for them. A send turns hertz into a
 * tuning word, passes it to a queue hook and records the returned ticket in underWay. When the
 * frame ends, generatorFrameEnded finds that record by its ticket, and only then changes what the
 * channel counts as sent or switched on.
 */
#include "tools/dialects/generator.h"

#include "link/frequency_range.h"

namespace {

bool usableStep(const Generator& generator) { return isUsableFreqStep(generator.freqStep); }
int64_t wordOf(const Generator& generator, double hz) { return computeTuningWordHz(hz, generator.freqStep); }

}  // namespace

void resetGenerator(Generator* generator) {
  for (int i = 0; i < kGeneratorChannels; ++i) {
    GeneratorChannel& channel = generator->channels[i];
    channel.on = false;
    // With no ticket remembered, a frame queued before the reset can still end whole without
    // switching the channel on.
    channel.switchingOn = 0;
    channel.freq = static_cast<double>(generator->resetFreq[i]);
    const int32_t shape = generator->resetShape[i];
    // A shape outside 1 to 4 in the settings falls back to 1, sine.
    channel.shape = shape >= 1 && shape <= 4 ? shape : 1;
    channel.levels = GeneratorLevels{4.0, 0.0, 0.0, 0.0, false};
    channel.sweep = GeneratorSweepTally{};
    channel.setup = defaultSweepSetup();
    channel.run = ChannelRun{};
  }
  generator->operationCondition = 0;
}


double highestGeneratorFrequency(const Generator& generator) {
  return usableStep(generator) ? highestFrequency(generator.accumLen, generator.freqStep) : 0.0;
}

bool generatorFrequencyInRange(const Generator& generator, double hz) {
  return usableStep(generator) && isFrequencyInRange(hz, generator.accumLen, generator.freqStep);
}

double generatorOutputFrequency(const Generator& generator, double hz) {
  if (!usableStep(generator)) return 0.0;
  // The answer is the rounded word times the step, so it can differ slightly from the hertz asked
  // for.
  return static_cast<double>(wordOf(generator, hz)) * generator.freqStep;
}

namespace {

// Puts the frame in line; gives its ticket.
uint64_t queueFrequency(Generator* generator, int channel, double hz) {
  const uint64_t ticket = generator->queueFrame(generator->context, channel, wordOf(*generator, hz));
  // The record is made after the hook returns, so the frame's end must be reported later than
  // this: an unknown ticket is ignored.
  generator->underWay.push_back(GeneratorFrameUnderWay{ticket, channel, hz, false, 0});
  return ticket;
}

}  // namespace

void sendGeneratorFrequency(Generator* generator, int channel, double hz) { queueFrequency(generator, channel, hz); }

void switchGeneratorOn(Generator* generator, int channel) {
  GeneratorChannel& c = generator->channels[channel - 1];
  const uint64_t ticket = queueFrequency(generator, channel, c.freq);
  // Asking again while a switching on is under way replaces the ticket, so the later frame decides
  // whether the channel comes on.
  if (!c.on) c.switchingOn = ticket;  // one that is on stays on, with what went out whole
}

void sendGeneratorStep(Generator* generator, int channel, double hz, uint32_t owner) {
  const uint64_t ticket = generator->queueStepFrame(generator->context, channel, wordOf(*generator, hz));
  generator->underWay.push_back(GeneratorFrameUnderWay{ticket, channel, hz, true, owner});
}

bool generatorChannelSends(const GeneratorChannel& channel) { return channel.on || channel.switchingOn != 0; }

double generatorChannelFrequency(const Generator& generator, int channel) {
  const GeneratorChannel& c = generator.channels[channel - 1];
  return generatorOutputFrequency(generator, c.on ? c.sentFreq : c.freq);
}

void generatorFrameEnded(Generator* generator, uint64_t ticket, bool whole) {
  std::vector<GeneratorFrameUnderWay>& underWay = generator->underWay;
  for (std::size_t i = 0; i < underWay.size(); ++i) {
    if (underWay[i].ticket != ticket) continue;
    // Copied, because the erase on the next line removes the element.
    const GeneratorFrameUnderWay frame = underWay[i];
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    GeneratorChannel& c = generator->channels[frame.channel - 1];
    if (whole) c.sentFreq = frame.hz;
    c.lastFrameFailed = !whole;
    // Only the remembered frame decides this. If ticket 7 switches the channel on, a whole 7 sets
    // on and a failed 7 leaves it off; another ticket changes neither field.
    if (c.switchingOn == ticket) {
      c.switchingOn = 0;
      c.on = whole;
    }
    // Plain frames stop here: their freq is not touched, whereas a step's frequency becomes the
    // channel's own once it went out whole.
    if (!frame.step) return;
    if (whole) {
      c.freq = frame.hz;
      return;
    }
    std::vector<OwedError>& owed = generator->owed;
    // Making room before the push keeps the list at kMostOwedErrors entries or fewer.
    if (owed.size() == kMostOwedErrors) owed.erase(owed.begin());
    owed.push_back(OwedError{frame.owner, kScpiHardwareError,
                             "a step of channel " + std::to_string(frame.channel) + "'s sweep did not go out whole"});
    // A run that has already gone idle is not marked, as there is no next step to stop.
    if (c.run.state != RunState::Idle) c.run.lineFailed = true;
    return;
  }
}

void sayToUser(const Generator& generator, const std::string& line) {
  if (generator.say != nullptr) generator.say(generator.context, line);
}
