/*
 * Connects the generator's callbacks to the serial line and decides when a client's message must
 * wait for it. While a unit runs, the callbacks record in ServedLine which tickets it took;
 * holdForLine then turns that record into a LineWait and clears it for the next unit. As frames
 * end, lineFrameEnded updates the generator and AppState, noteFailedFrame marks the waits
 * concerned, and lineLetsGoOn releases the client. Ticket 0 stands for no frame throughout.
 */
#include "tools/serve/generator_line.h"

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/serial_port.h"
#include "tools/common/sweep_clock.h"
#include "tools/dialects/sweep_runs.h"

namespace {

ServedLine* servedOf(void* context) { return static_cast<ServedLine*>(context); }

// A unit that queues tickets 7 and 8 leaves unitFirstFrame 7 and unitFrame 8: the first is set
// once, the last moves on.
uint64_t queueOnLine(void* context, int channel, int64_t word) {
  ServedLine* served = servedOf(context);
  const uint64_t ticket = askLineFrame(&served->line, channel, word);
  if (served->unitFrame == 0) served->unitFirstFrame = ticket;
  served->unitFrame = ticket;
  return ticket;
}

// Just sets a flag, since a callback cannot block the server; holdForLine acts on it once the unit
// has run.
void awaitLine(void* context) { servedOf(context)->unitAwaits = true; }

// A step of a sweep: in line like any frame, holding no client.
uint64_t queueStepOnLine(void* context, int channel, int64_t word) {
  return askLineFrame(&servedOf(context)->line, channel, word);
}

bool withdrawFromLine(void* context, uint64_t ticket) { return withdrawLineFrame(&servedOf(context)->line, ticket); }

uint64_t lineClock(void*) { return clockMicros(); }

// A negative queue count is taken as a port that no longer answers.
bool lineAnswers(void*) { return appState.SerialLink != kNoPort && portOutputQueueCount(appState.SerialLink) >= 0; }

}  // namespace

// Each object keeps a pointer to the other, so both must stay where they are while in use.
// Settings and callbacks are filled in before resetGenerator runs on them.
void generatorOnLine(ServedLine* served, Generator* generator) {
  served->line.port = appState.SerialLink;
  served->line.baudRate = appState.BaudRate;
  served->generator = generator;
  *generator = Generator{};
  generator->accumLen = appState.AccumLen;
  generator->freqStep = appState.FreqStep;
  generator->resetFreq[0] = appState.Channel1.Freq;
  generator->resetFreq[1] = appState.Channel2.Freq;
  generator->resetShape[0] = appState.Channel1.Form;
  generator->resetShape[1] = appState.Channel2.Form;
  generator->baudRate = appState.BaudRate;
  generator->portAnswers = lineAnswers;
  generator->queueFrame = queueOnLine;
  generator->awaitFrames = awaitLine;
  generator->nowMicros = lineClock;
  generator->queueStepFrame = queueStepOnLine;
  generator->withdrawFrame = withdrawFromLine;
  generator->context = served;
  resetGenerator(generator);
}

namespace {

bool runsLeft(const ServedLine& served) { return served.generator != nullptr && runsPending(*served.generator); }

}  // namespace

// With lastEnded 5, a unit that queued 6 and 7 waits for 7. If it also asked to await, the target
// becomes lastAsked, which takes in other clients' frames too.
bool holdForLine(ServedLine* served, LineWait* wait) {
  uint64_t until = served->unitFrame;
  if (served->unitFrame != 0) {
    wait->ownTicket = served->unitFrame;
    wait->ownFirst = served->unitFirstFrame;
    wait->ownFailed = false;
  }
  const bool forRuns = served->unitAwaits && runsLeft(*served);
  if (served->unitAwaits) until = served->line.lastAsked;
  // Cleared before the early return, so that the next unit does not inherit this one's frames.
  served->unitFrame = 0;
  served->unitAwaits = false;
  if (until <= served->line.lastEnded && !forRuns) return false;
  // A run has put a step in line, so a wait for it has a ticket too.
  wait->waitTicket = until;
  wait->forRuns = forRuns;
  return true;
}

// Runs are looked at afresh on each call, so a step queued after the wait began still holds the
// client.
bool lineWaitOver(const ServedLine& served, const LineWait& wait) {
  return wait.waitTicket <= served.line.lastEnded && !(wait.forRuns && runsLeft(served));
}

// The unit's frames are the tickets from its first to its last: no step of a
// sweep comes between them (a unit that sends frames starts no run).
void noteFailedFrame(LineWait* wait, uint64_t ticket) {
  // Or-ing keeps an earlier failure when a later frame of the same unit goes out whole.
  wait->ownFailed |= ticket >= wait->ownFirst && ticket <= wait->ownTicket && wait->ownTicket != 0;
}

bool lineLetsGoOn(const ServedLine& served, LineWait* wait, ScpiClient* client) {
  if (!lineWaitOver(served, *wait)) return false;
  if (heldForLine(*wait)) {
    // One error per unit, however many of its frames failed, queued before the client's next unit
    // can run.
    if (wait->ownFailed) reportScpiError(client, kScpiHardwareError);
    wait->ownFailed = false;
    wait->waitTicket = 0;
    wait->forRuns = false;
  }
  return true;
}

std::string lineFrameEnded(ServedLine* served, Generator* generator, const LineFrameEnd& end) {
  if (end.withdrawn) return std::string();  // the generator let it go when it took it back
  const bool whole = end.outcome.written && end.outcome.drained;
  generatorFrameEnded(generator, end.frame.ticket, whole);
  // AppState takes the word from a whole frame alone; after a cut one it keeps the last word known
  // to have gone out.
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
