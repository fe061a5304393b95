#include "tools/dialects/generator.h"

#include "link/frequency_range.h"
#include "wavedesk_version.h"

namespace {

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
    channel.setup = defaultSweepSetup();
    channel.run = ChannelRun{};
  }
  instrument->operationCondition = 0;
}

std::string scpiIdentity() { return std::string("wavedesk,wavedesk-send,0,") + WAVEDESK_VERSION_TEXT; }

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
    instrument->underWay.push_back(ScpiFrameUnderWay{*ticket, channel, hz, false, 0});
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

void sendGeneratorStep(ScpiInstrument* instrument, int channel, double hz, uint32_t owner) {
  const int64_t word = wordOf(*instrument, hz);
  if (instrument->queueStepFrame != nullptr) {
    const uint64_t ticket = instrument->queueStepFrame(instrument->context, channel, word);
    instrument->underWay.push_back(ScpiFrameUnderWay{ticket, channel, hz, true, owner});
    return;
  }
  // Sent and ended at once: ended as a queued one would be.
  instrument->underWay.push_back(ScpiFrameUnderWay{0, channel, hz, true, owner});
  generatorFrameEnded(instrument, 0, instrument->sendFrame(instrument->context, channel, word));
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
    const ScpiFrameUnderWay frame = underWay[i];
    underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    ScpiChannel& c = instrument->channels[frame.channel - 1];
    if (whole) c.sentFreq = frame.hz;
    if (c.switchingOn == ticket) {
      c.switchingOn = 0;
      c.on = whole;
    }
    if (!frame.step) return;
    if (whole) {
      c.freq = frame.hz;
      return;
    }
    std::vector<OwedError>& owed = instrument->owed;
    if (owed.size() == kMostOwedErrors) owed.erase(owed.begin());
    owed.push_back(OwedError{frame.owner, kScpiHardwareError,
                             "a step of channel " + std::to_string(frame.channel) + "'s sweep did not go out whole"});
    if (c.run.state != RunState::Idle) c.run.lineFailed = true;
    return;
  }
}

void sayToUser(const ScpiInstrument& instrument, const std::string& line) {
  if (instrument.say != nullptr) instrument.say(instrument.context, line);
}
