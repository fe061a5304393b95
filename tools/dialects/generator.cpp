#include "tools/dialects/generator.h"

#include "link/frequency_range.h"
#include "wavedesk_version.h"

namespace {

Generator* generatorOf(void* context) { return static_cast<Generator*>(context); }

void reset(void* context) { resetGenerator(generatorOf(context)); }
bool selfTest(void* context) { return generatorOf(context)->portAnswers(generatorOf(context)->context); }
std::string identity(void*) { return generatorIdentity(); }
void completeOperations(void* context) {
  Generator* generator = generatorOf(context);
  if (generator->awaitFrames != nullptr) generator->awaitFrames(generator->context);
}

bool usableStep(const Generator& generator) { return isUsableFreqStep(generator.freqStep); }
int64_t wordOf(const Generator& generator, double hz) { return computeTuningWordHz(hz, generator.freqStep); }

}  // namespace

void resetGenerator(Generator* generator) {
  for (int i = 0; i < kGeneratorChannels; ++i) {
    GeneratorChannel& channel = generator->channels[i];
    channel.on = false;
    channel.switchingOn = 0;
    channel.freq = static_cast<double>(generator->resetFreq[i]);
    const int32_t shape = generator->resetShape[i];
    channel.shape = shape >= 1 && shape <= 4 ? shape : 1;
    channel.levels = GeneratorLevels{4.0, 0.0, 0.0, 0.0, false};
    channel.sweep = GeneratorSweepTally{};
  }
}

std::string generatorIdentity() { return std::string("wavedesk,wavedesk-send,0,") + WAVEDESK_VERSION_TEXT; }

ScpiDevice generatorDevice(Generator* generator) {
  return ScpiDevice{reset, selfTest, identity, completeOperations, generator};
}

double highestGeneratorFrequency(const Generator& generator) {
  return usableStep(generator) ? highestFrequency(generator.accumLen, generator.freqStep) : 0.0;
}

bool generatorFrequencyInRange(const Generator& generator, double hz) {
  return usableStep(generator) && isFrequencyInRange(hz, generator.accumLen, generator.freqStep);
}

double generatorOutputFrequency(const Generator& generator, double hz) {
  if (!usableStep(generator)) return 0.0;
  return static_cast<double>(wordOf(generator, hz)) * generator.freqStep;
}

namespace {

// The frame's ticket when queued; 0 when it was sent and has ended.
ScpiError sendFrequency(Generator* generator, int channel, double hz, uint64_t* ticket) {
  const int64_t word = wordOf(*generator, hz);
  *ticket = 0;
  if (generator->queueFrame != nullptr) {
    *ticket = generator->queueFrame(generator->context, channel, word);
    generator->underWay.push_back(GeneratorFrameUnderWay{*ticket, channel, hz});
    return kScpiNoError;
  }
  if (!generator->sendFrame(generator->context, channel, word)) return kScpiHardwareError;
  generator->channels[channel - 1].sentFreq = hz;
  return kScpiNoError;
}

}  // namespace

ScpiError sendGeneratorFrequency(Generator* generator, int channel, double hz) {
  uint64_t ticket = 0;
  return sendFrequency(generator, channel, hz, &ticket);
}

ScpiError switchGeneratorOn(Generator* generator, int channel) {
  GeneratorChannel& c = generator->channels[channel - 1];
  uint64_t ticket = 0;
  if (generator->queueFrame != nullptr) {
    const ScpiError error = sendFrequency(generator, channel, c.freq, &ticket);
    if (!c.on) c.switchingOn = ticket;  // one that is on stays on, with what went out whole
    return error;
  }
  // A frame that waits goes to a channel that is on; one that failed to
  // switch it on leaves it off.
  const bool wasOn = c.on;
  c.on = true;
  const ScpiError error = sendFrequency(generator, channel, c.freq, &ticket);
  if (error != kScpiNoError) c.on = wasOn;
  return error;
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
    GeneratorChannel& c = generator->channels[underWay[i].channel - 1];
    if (whole) c.sentFreq = underWay[i].hz;
    if (c.switchingOn == ticket) {
      c.switchingOn = 0;
      c.on = whole;
    }
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void sayToUser(const Generator& generator, const std::string& line) {
  if (generator.say != nullptr) generator.say(generator.context, line);
}
