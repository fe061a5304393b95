#include "tools/serve/serve_line_holds.h"

#include <cstdint>
#include <string>

#include "tools/serve/serve_log.h"

namespace {

// Says what went wrong with the frames that ended; gives the tickets of
// those that did not go out whole.
std::vector<uint64_t> noteEnded(LineHolds* holds, const std::vector<LineFrameEnd>& ended) {
  std::vector<uint64_t> failed;
  for (const LineFrameEnd& end : ended) {
    const std::string trouble = lineFrameEnded(holds->context->line, holds->generator, end);
    if (trouble.empty()) continue;
    warn(trouble);
    failed.push_back(end.frame.ticket);
  }
  return failed;
}

long prepare(void* context, std::vector<NetWaitItem>*) {
  return pacedLineWaitMicros(static_cast<LineHolds*>(context)->context->line->line);
}

// The frames that ended; then the clients held for them, or for their
// answers to be read, go on.
void step(void* context, const NetWaitItem*, std::size_t) {
  LineHolds* holds = static_cast<LineHolds*>(context);
  std::vector<LineFrameEnd> ended;
  stepPacedLine(&holds->context->line->line, &ended);
  const std::vector<uint64_t> failed = noteEnded(holds, ended);
  const FailedFrames turn{failed.data(), failed.size()};
  for (Connection& c : *holds->connections) {
    if (c.closing) continue;
    ConnectionIo io = ioOf(c);
    c.transport->goOn(c.shared, c.session, *holds->context, turn, &io);
    takeIo(&c, io);
  }
}

}  // namespace

WaitSource lineHoldsSource(LineHolds* holds) { return WaitSource{prepare, step, holds}; }

void finishLineHolds(LineHolds* holds) {
  std::vector<LineFrameEnd> ended;
  finishPacedLine(&holds->context->line->line, &ended);
  noteEnded(holds, ended);
}
