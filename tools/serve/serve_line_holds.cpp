/*
 * Decides when a client's message must wait and lets it go on later. The hold callbacks are asked
 * while a message runs; advanceLine, called once per loop turn, first settles the frames that
 * ended and then resumes whoever may continue. Failures must be noted before that, so that a
 * client's error is queued ahead of its next unit.
 */
#include <string>
#include <string_view>
#include <vector>

#include "tools/serve/serve_loop_state.h"

bool ServeLoop::holdRaw(void* context, std::size_t answersHeld) {
  HoldOf* h = static_cast<HoldOf*>(context);
  // With 200 KiB unsent and 60 KiB held by the engine, the sum of 260 KiB passes the 256 KiB
  // bound.
  const std::size_t unread = h->c->output.size() - h->c->sent + answersHeld;
  return holdForLine(&h->server->served_, &h->c->wait) || unread > kMostUnreadBytes;
}

bool ServeLoop::holdLink(void* context, Vxi11Link* link, std::size_t) {
  return holdForLine(&static_cast<ServeLoop*>(context)->served_, &link->wait);
}

// The frames that ended; then the clients held for them, or for their
// answers to be read, go on.
void ServeLoop::advanceLine() {
  std::vector<LineFrameEnd> ended;
  stepPacedLine(&served_.line, &ended);
  noteEnded(ended);
  for (Connection& c : connections_) {
    if (c.closing) continue;
    // A ticket of 0 means held for unread answers; these must fall below 128 KiB, half the bound,
    // so that the message is not held again at once.
    if (c.kind == ConnectionKind::Scpi && c.raw.holding && mayGoOn(&c.wait, &c.raw.scpi) &&
        (c.wait.waitTicket != 0 || c.output.size() - c.sent < kMostUnreadBytes / 2)) {
      c.wait.waitTicket = 0;
      HoldOf hold{this, &c};
      goOnRawScpi(engine_, &c.raw, &c.output, c.sent, ScpiHold{holdRaw, &hold});
    }
    if (c.kind == ConnectionKind::Core && !c.laterCall.empty() && linksMayGoOn(c.id)) {
      std::string call;
      // Taken out first, because answerCall fills laterCall again if the call must still wait; the
      // later bytes are then put back.
      call.swap(c.laterCall);
      std::string bytes;
      bytes.swap(c.laterBytes);
      answerCall(&c, call);
      if (c.laterCall.empty()) runRpcBytes(&c, bytes);
      else c.laterBytes = bytes;
    }
  }
}

void ServeLoop::noteEnded(const std::vector<LineFrameEnd>& ended) {
  for (const LineFrameEnd& end : ended) {
    const std::string trouble = lineFrameEnded(&served_, &instrument_, end);
    if (trouble.empty()) continue;
    warn(trouble);
    for (Connection& c : connections_) c.wait.ownFailed |= c.wait.ownTicket == end.frame.ticket;
    for (Vxi11Link& link : vxi11_.links) link.wait.ownFailed |= link.wait.ownTicket == end.frame.ticket;
  }
}

// Whether a client held for the line may go on; the -240 of its own
// frame that failed is queued first.
bool ServeLoop::mayGoOn(LineWait* wait, ScpiClient* client) {
  if (!lineWaitOver(served_, *wait)) return false;
  if (wait->waitTicket != 0 && wait->ownFailed) reportScpiError(client, kScpiHardwareError);
  // Cleared so that one failure is reported once.
  if (wait->waitTicket != 0) wait->ownFailed = false;
  return true;
}

bool ServeLoop::linksMayGoOn(int owner) {
  for (Vxi11Link& link : vxi11_.links) {
    // Links without a write under way hold nothing up.
    if (link.owner != owner || !link.writing) continue;
    if (!mayGoOn(&link.wait, &link.scpi)) return false;
    link.wait.waitTicket = 0;
  }
  return true;
}
