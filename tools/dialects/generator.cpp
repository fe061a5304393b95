#include "tools/dialects/generator.h"

#include "link/frequency_range.h"
#include "wavedesk_version.h"

namespace {

ScpiInstrument* instrumentOf(void* context) { return static_cast<ScpiInstrument*>(context); }

void reset(void* context) { resetScpiInstrument(instrumentOf(context)); }
bool selfTest(void* context) { return instrumentOf(context)->portAnswers(instrumentOf(context)->context); }
std::string identity(void*) { return scpiIdentity(); }
void completeOperations(void*) {}

bool usableStep(const ScpiInstrument& instrument) { return isUsableFreqStep(instrument.FreqStep); }
int64_t wordOf(const ScpiInstrument& instrument, double hz) { return computeTuningWordHz(hz, instrument.FreqStep); }

}  // namespace

void resetScpiInstrument(ScpiInstrument* instrument) {
  for (int i = 0; i < kGeneratorChannels; ++i) {
    ScpiChannel& channel = instrument->channels[i];
    channel.on = false;
    channel.freq = static_cast<double>(instrument->resetFreq[i]);
    const int32_t shape = instrument->resetShape[i];
    channel.shape = shape >= 1 && shape <= 4 ? shape : 1;
    channel.levels = ScpiAskedLevels{4.0, 0.0, 0.0, 0.0, false};
    channel.sweep = ScpiSweepTally{};
  }
}

std::string scpiIdentity() { return std::string("wavedesk,wavedesk-send,0,") + WAVEDESK_VERSION_TEXT; }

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

ScpiError sendGeneratorFrequency(ScpiInstrument* instrument, int channel, double hz) {
  if (!instrument->sendFrame(instrument->context, channel, wordOf(*instrument, hz))) return kScpiHardwareError;
  return kScpiNoError;
}

void sayToUser(const ScpiInstrument& instrument, const std::string& line) {
  if (instrument.say != nullptr) instrument.say(instrument.context, line);
}
