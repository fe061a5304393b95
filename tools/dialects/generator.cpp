#include "tools/dialects/generator.h"

#include "link/frequency_range.h"

namespace {

ScpiInstrument* instrumentOf(void* context) { return static_cast<ScpiInstrument*>(context); }

void reset(void* context) { resetScpiInstrument(instrumentOf(context)); }
bool selfTest(void* context) { return instrumentOf(context)->portAnswers(instrumentOf(context)->context); }
std::string identity(void* context) { return idnAnswer(instrumentOf(context)->identity); }
void completeOperations(void* context) {
  ScpiInstrument* instrument = instrumentOf(context);
  if (instrument->awaitFrames != nullptr) instrument->awaitFrames(instrument->context);
}

bool usableStep(const ScpiInstrument& instrument) { return isUsableFreqStep(instrument.FreqStep); }
int64_t wordOf(const ScpiInstrument& instrument, double hz) { return computeTuningWordHz(hz, instrument.FreqStep); }

}  // namespace

void resetScpiInstrument(ScpiInstrument* instrument) {
  for (int i = 0; i < kGeneratorChannels; ++i) {
    ScpiChannel& channel = instrument->channels[i];
    channel.on = false;
    channel.switchingOn = 0;
    channel.freq = static_cast<double>(instrument->resetFreq[i]);
    const int32_t shape = instrument->resetShape[i];
    channel.shape = shape >= 1 && shape <= 4 ? shape : 1;
    channel.levels = ScpiAskedLevels{4.0, 0.0, 0.0, 0.0, false};
    channel.sweep = ScpiSweepTally{};
  }
}

ScpiDevice generatorDevice(ScpiInstrument* instrument) {
  return ScpiDevice{reset, selfTest, identity, completeOperations, instrument};
}

double highestGeneratorFrequency(const ScpiInstrument& instrument) {
  return usableStep(instrument) ? highestFrequency(instrument.AccumLen, instrument.FreqStep) : 0.0;
}

bool generatorFrequencyInRange(const ScpiInstrument& instrument, double hz) {
  return usableStep(instrument) && isFrequencyInRange(hz, instrument.AccumLen, instrument.FreqStep);
}

double generatorOutputFrequency(const ScpiInstrument& instrument, double hz) {
  if (!usableStep(instrument)) return 0.0;
  return static_cast<double>(wordOf(instrument, hz)) * instrument.FreqStep;
}

namespace {

// The frame's ticket when queued; 0 when it was sent and has ended.
ScpiError sendFrequency(ScpiInstrument* instrument, int channel, double hz, uint64_t* ticket) {
  const int64_t word = wordOf(*instrument, hz);
  *ticket = 0;
  if (instrument->queueFrame != nullptr) {
    *ticket = instrument->queueFrame(instrument->context, channel, word);
    instrument->underWay.push_back(ScpiFrameUnderWay{*ticket, channel, hz});
    return kScpiNoError;
  }
  if (!instrument->sendFrame(instrument->context, channel, word)) return kScpiHardwareError;
  instrument->channels[channel - 1].sentFreq = hz;
  return kScpiNoError;
}

}  // namespace

ScpiError sendGeneratorFrequency(ScpiInstrument* instrument, int channel, double hz) {
  uint64_t ticket = 0;
  return sendFrequency(instrument, channel, hz, &ticket);
}

ScpiError switchGeneratorOn(ScpiInstrument* instrument, int channel) {
  ScpiChannel& c = instrument->channels[channel - 1];
  uint64_t ticket = 0;
  if (instrument->queueFrame != nullptr) {
    const ScpiError error = sendFrequency(instrument, channel, c.freq, &ticket);
    if (!c.on) c.switchingOn = ticket;  // one that is on stays on, with what went out whole
    return error;
  }
  // A frame that waits goes to a channel that is on; one that failed to
  // switch it on leaves it off.
  const bool wasOn = c.on;
  c.on = true;
  const ScpiError error = sendFrequency(instrument, channel, c.freq, &ticket);
  if (error != kScpiNoError) c.on = wasOn;
  return error;
}

bool generatorChannelSends(const ScpiChannel& channel) { return channel.on || channel.switchingOn != 0; }

double generatorChannelFrequency(const ScpiInstrument& instrument, int channel) {
  const ScpiChannel& c = instrument.channels[channel - 1];
  return generatorOutputFrequency(instrument, c.on ? c.sentFreq : c.freq);
}

void generatorFrameEnded(ScpiInstrument* instrument, uint64_t ticket, bool whole) {
  std::vector<ScpiFrameUnderWay>& underWay = instrument->underWay;
  for (std::size_t i = 0; i < underWay.size(); ++i) {
    if (underWay[i].ticket != ticket) continue;
    ScpiChannel& c = instrument->channels[underWay[i].channel - 1];
    if (whole) c.sentFreq = underWay[i].hz;
    if (c.switchingOn == ticket) {
      c.switchingOn = 0;
      c.on = whole;
    }
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void sayToUser(const ScpiInstrument& instrument, const std::string& line) {
  if (instrument.say != nullptr) instrument.say(instrument.context, line);
}
