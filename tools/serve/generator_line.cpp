/*
 * Lets SCPI commands queue frames on the serial line and wait for them by ticket. generatorOnLine
 * fills an instrument whose callbacks note in ServedLine what the current unit queued or awaits.
 * holdForLine turns those notes into a LineWait, lineWaitOver tests it, and lineFrameEnded passes
 * a finished frame's outcome to the instrument and appState.
 */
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

bool sendNever(void*, int, int64_t) { return false; }  // every frame is queued

bool lineAnswers(void*) { return appState.SerialLink != kNoPort && portOutputQueueCount(appState.SerialLink) >= 0; }

}  // namespace

ScpiInstrument generatorOnLine(ServedLine* served) {
  served->line.port = appState.SerialLink;
  served->line.BaudRate = appState.BaudRate;
  ScpiInstrument instrument{};
  instrument.AccumLen = appState.AccumLen;
  instrument.FreqStep = appState.FreqStep;
  instrument.resetFreq[0] = appState.Channel1.Freq;
  instrument.resetFreq[1] = appState.Channel2.Freq;
  instrument.resetShape[0] = appState.Channel1.Form;
  instrument.resetShape[1] = appState.Channel2.Form;
  instrument.sendFrame = sendNever;
  instrument.portAnswers = lineAnswers;
  instrument.queueFrame = queueOnLine;
  instrument.awaitFrames = awaitLine;
  // The callbacks get served back through this pointer, so it must outlive the instrument.
  instrument.context = served;
  resetScpiInstrument(&instrument);
  return instrument;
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
  // Tickets are compared by order: with lastEnded 5, a unit that queued 7 waits for 7, or for 9 if
  // it also awaits the line and 9 was asked last. With nothing queued or awaited, until is 0 and
  // there is no wait.
  if (until <= served->line.lastEnded) return false;
  wait->waitTicket = until;
  return true;
}

bool lineWaitOver(const ServedLine& served, const LineWait& wait) { return wait.waitTicket <= served.line.lastEnded; }

std::string lineFrameEnded(ServedLine* served, ScpiInstrument* instrument, const LineFrameEnd& end) {
  const bool whole = end.outcome.written && end.outcome.drained;
  generatorFrameEnded(instrument, end.frame.ticket, whole);
  // The tuning word is recorded only for a frame both written and drained; after a failure
  // appState keeps the previous word.
  if (whole) {
    (end.frame.channel == 1 ? appState.TuningWord1 : appState.TuningWord2) = end.frame.word;
    return std::string();
  }
  const std::string frame = "the frame for channel " + std::to_string(end.frame.channel);
  if (end.dropped) return frame + " was not sent: the server stopped";
  const std::string trouble =
      end.noRoom ? "the port did not take every byte of the frame (no room in the driver's queue within " +
                       std::to_string(byteWriteTimeoutMillis()) + " ms)"
                 : frameTrouble(end.outcome, served->line.BaudRate);
  return frame + " did not go out whole: " + trouble + "; " + kCutFrameNote;
}
