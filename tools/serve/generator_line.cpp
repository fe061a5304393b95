#include "tools/serve/generator_line.h"

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/serial_port.h"

namespace {

ServedLine* servedOf(void* context) { return static_cast<ServedLine*>(context); }

uint64_t queueOnLine(void* context, int channel, int64_t word) {
  ServedLine* served = servedOf(context);
  served->unitFrame = askLineFrame(&served->line, channel, word);
  return served->unitFrame;
}

void awaitLine(void* context) { servedOf(context)->unitAwaits = true; }

bool lineAnswers(void*) { return appState.SerialLink != kNoPort && portOutputQueueCount(appState.SerialLink) >= 0; }

}  // namespace

Generator generatorOnLine(ServedLine* served) {
  served->line.port = appState.SerialLink;
  served->line.baudRate = appState.BaudRate;
  Generator generator{};
  generator.accumLen = appState.AccumLen;
  generator.freqStep = appState.FreqStep;
  generator.resetFreq[0] = appState.Channel1.Freq;
  generator.resetFreq[1] = appState.Channel2.Freq;
  generator.resetShape[0] = appState.Channel1.Form;
  generator.resetShape[1] = appState.Channel2.Form;
  generator.portAnswers = lineAnswers;
  generator.queueFrame = queueOnLine;
  generator.awaitFrames = awaitLine;
  generator.context = served;
  resetGenerator(&generator);
  return generator;
}

bool holdForLine(ServedLine* served, LineWait* wait) {
  uint64_t until = served->unitFrame;
  if (served->unitFrame != 0) {
    wait->ownTicket = served->unitFrame;
    wait->ownFailed = false;
  }
  if (served->unitAwaits) until = served->line.lastAsked;
  served->unitFrame = 0;
  served->unitAwaits = false;
  if (until <= served->line.lastEnded) return false;
  wait->waitTicket = until;
  return true;
}

bool lineWaitOver(const ServedLine& served, const LineWait& wait) { return wait.waitTicket <= served.line.lastEnded; }

void noteFailedFrame(LineWait* wait, uint64_t ticket) { wait->ownFailed |= wait->ownTicket == ticket; }

bool lineLetsGoOn(const ServedLine& served, LineWait* wait, ScpiClient* client) {
  if (!lineWaitOver(served, *wait)) return false;
  if (wait->waitTicket != 0) {
    if (wait->ownFailed) reportScpiError(client, kScpiHardwareError);
    wait->ownFailed = false;
    wait->waitTicket = 0;
  }
  return true;
}

std::string lineFrameEnded(ServedLine* served, Generator* generator, const LineFrameEnd& end) {
  const bool whole = end.outcome.written && end.outcome.drained;
  generatorFrameEnded(generator, end.frame.ticket, whole);
  if (whole) {
    (end.frame.channel == 1 ? appState.TuningWord1 : appState.TuningWord2) = end.frame.word;
    return std::string();
  }
  const std::string frame = "the frame for channel " + std::to_string(end.frame.channel);
  if (end.dropped) return frame + " was not sent: the server stopped";
  const std::string trouble =
      end.noRoom ? "the port did not take every byte of the frame (no room in the driver's queue within " +
                       std::to_string(byteWriteTimeoutMillis()) + " ms)"
                 : frameTrouble(end.outcome, served->line.baudRate);
  return frame + " did not go out whole: " + trouble + "; " + kCutFrameNote;
}
