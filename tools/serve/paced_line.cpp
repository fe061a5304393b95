/*
 * Takes frames from a queue to the port in steps that return while the driver is busy. A frame
 * waits in `asked`, is written, then drains, and its end is appended to `ended`. `writing` and
 * `draining` are never set together; with both clear, the next queued frame may start. Frames end
 * in ticket order, which lets `lastEnded` stand for every ticket up to it.
 */
#include "tools/serve/paced_line.h"

#include "link/serial_port.h"

namespace {

// How often a drain is looked at: often in its first milliseconds (a pty or a
// fast line empties at once, and each look is a round trip's latency), then
// every millisecond (a frame takes 5 ms at 9600 baud).
constexpr uint32_t kEarlyDrainMillis = 2;
constexpr long kEarlyPollMicros = 50;
constexpr long kLatePollMicros = 1000;

void end(PacedLine* line, const LineFrame& frame, FrameOutcome outcome, std::vector<LineFrameEnd>* ended,
         bool noRoom = false, bool dropped = false) {
  ended->push_back(LineFrameEnd{frame, outcome, noRoom, dropped, frame.withdrawn});
  line->lastEnded = frame.ticket;
}

}  // namespace

uint64_t askLineFrame(PacedLine* line, int channel, int64_t word) {
  line->asked.push_back(LineFrame{++line->lastAsked, channel, word, buildCommandFrame(channel, word), false});
  return line->lastAsked;
}

bool withdrawLineFrame(PacedLine* line, uint64_t ticket) {
  for (LineFrame& frame : line->asked) {
    // The frame stays queued, since erasing it would leave its ticket without an end. A second
    // withdrawal of the same ticket gives false.
    if (frame.ticket != ticket || frame.withdrawn) continue;
    frame.withdrawn = true;
    return true;
  }
  return false;
}

void stepPacedLine(PacedLine* line, std::vector<LineFrameEnd>* ended) {
  for (;;) {
    if (line->writing) {
      const FrameWriteStep step = stepFrameWriting(line->port, &line->bytes);
      if (step == FrameWriteStep::Later) return;
      line->writing = false;
      if (step == FrameWriteStep::Failed) {
        end(line, line->current, FrameOutcome{false, false}, ended, line->bytes.waitingForRoom);
        continue;
      }
      line->draining = true;
      line->drainSince = monotonicMillis();
    }
    if (line->draining) {
      const bool drained = portOutputDrained(line->port);
      // The unsigned difference stays right when the 32-bit count wraps: from 4294967290 to 10 is
      // 16 ms. Past the deadline the frame ends as written but not drained, and the line goes on.
      if (!drained && static_cast<uint32_t>(monotonicMillis() - line->drainSince) < drainDeadlineMillis(line->baudRate))
        return;
      line->draining = false;
      end(line, line->current, FrameOutcome{true, drained}, ended);
    }
    if (line->asked.empty()) return;
    line->current = line->asked.front();
    line->asked.pop_front();
    if (line->current.withdrawn) {
      end(line, line->current, FrameOutcome{false, false}, ended);
      continue;
    }
    line->bytes = startFrameWriting(line->current.frame);
    line->writing = true;
  }
}

long pacedLineWaitMicros(const PacedLine& line) {
  if (line.writing) return kLatePollMicros;  // room comes as the line sends
  if (line.draining) {
    const bool early = static_cast<uint32_t>(monotonicMillis() - line.drainSince) < kEarlyDrainMillis;
    return early ? kEarlyPollMicros : kLatePollMicros;
  }
  return line.asked.empty() ? -1 : 0;
}

void finishPacedLine(PacedLine* line, std::vector<LineFrameEnd>* ended) {
  std::deque<LineFrame> dropped;
  // Emptying the queue first keeps the steps below from starting another frame once the current
  // one ends. The dropped frames have higher tickets, so they are ended after it.
  dropped.swap(line->asked);
  while (line->writing || line->draining) stepPacedLine(line, ended);
  for (const LineFrame& frame : dropped) end(line, frame, FrameOutcome{false, false}, ended, false, true);
}
