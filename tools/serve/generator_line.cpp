#include "tools/serve/generator_line.h"

#include "base/app_state.h"
#include "link/command_frame.h"
#include "link/serial_link.h"
#include "link/serial_port.h"

namespace {

bool sendOnLine(void*, int channel, int64_t word) {
  (channel == 1 ? appState.TuningWord1 : appState.TuningWord2) = word;
  const FrameOutcome outcome = writeFrame(appState.SerialLink, buildCommandFrame(channel, word), appState.BaudRate);
  return outcome.written && outcome.drained;
}

bool lineAnswers(void*) { return appState.SerialLink != kNoPort && portOutputQueueCount(appState.SerialLink) >= 0; }

}  // namespace

ScpiInstrument generatorOnLine() {
  ScpiInstrument instrument{};
  instrument.AccumLen = appState.AccumLen;
  instrument.FreqStep = appState.FreqStep;
  instrument.resetFreq[0] = appState.Channel1.Freq;
  instrument.resetFreq[1] = appState.Channel2.Freq;
  instrument.resetShape[0] = appState.Channel1.Form;
  instrument.resetShape[1] = appState.Channel2.Form;
  instrument.sendFrame = sendOnLine;
  instrument.portAnswers = lineAnswers;
  resetScpiInstrument(&instrument);
  return instrument;
}
