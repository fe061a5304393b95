/*
 * Takes in peers, reads their bytes, hands these to the SCPI or RPC side and sends the answers
 * back. Answers gather in a connection's `output`, and `sent` marks how far the peer's socket has
 * taken them. A message or call that must wait leaves its bytes stored in the connection, and the
 * line-hold code later resumes it. Closing here is only a mark: the socket and the record stay
 * until the loop sweeps.
 */
#include <string>
#include <string_view>
#include <vector>

#include "tools/serve/serve_loop_state.h"

int ServeLoop::countOf(ConnectionKind a, ConnectionKind b) const {
  int n = 0;
  // A connection marked closing no longer counts, so its place is free before the sweep removes
  // it.
  for (const Connection& c : connections_) n += (!c.closing && (c.kind == a || c.kind == b)) ? 1 : 0;
  return n;
}

// Closes the connection of the kinds idle longest, for a newcomer; false
// when none is idle.
bool ServeLoop::giveUpIdlest(ConnectionKind a, ConnectionKind b) {
  const int64_t now = nowMs();
  Connection* idlest = nullptr;
  Idleness idlestIs = Idleness::Busy;
  for (Connection& c : connections_) {
    if (c.closing || (c.kind != a && c.kind != b)) continue;
    const Idleness is = idlenessOf(c.activity, c.sent < c.output.size(), now, request_.idle);
    if (is == Idleness::Busy) continue;
    // idlestIs is kept beside idlest because idleSinceMs needs both. The smaller time wins: idle
    // since 1000 goes before idle since 4000, and a tie keeps the connection found first.
    if (idlest == nullptr || idleSinceMs(c.activity, is) < idleSinceMs(idlest->activity, idlestIs)) {
      idlest = &c;
      idlestIs = is;
    }
  }
  if (idlest != nullptr) close(idlest, givenUpReason(idlestIs));
  return idlest != nullptr;
}

// The names end in a blank so that the peer's address can follow directly.
const char* ServeLoop::nameOf(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::Scpi: return "client ";
    case ConnectionKind::Core: return "VXI-11 client ";
    case ConnectionKind::Portmapper: break;
  }
  return "portmapper client ";
}

void ServeLoop::acceptAll(NetSocket listener, ConnectionKind kind) {
  // A burst of connections is taken in one go; the wait comes back for more.
  for (int i = 0; i < 64; ++i) {
    NetAddress peer;
    const NetSocket s = netAccept(listener, &peer);
    if (s == kNoSocket) return;
    const bool scpi = kind == ConnectionKind::Scpi;
    const int most = scpi ? kMostScpiConnections : kMostRpcConnections;
    // Portmapper and core connections share one limit: with 10 of one and 6 of the other, the 16
    // RPC places are full. Raw SCPI connections are counted by themselves, hence the same kind
    // twice.
    const ConnectionKind alike = scpi ? kind : (kind == ConnectionKind::Core ? ConnectionKind::Portmapper : ConnectionKind::Core);
    if (countOf(kind, alike) >= most && !giveUpIdlest(kind, alike)) {
      netClose(s);  // refused at once
      say(std::string(nameOf(kind)) + netAddressText(peer) + " refused: " + std::to_string(most) +
          " connections already, none of them idle");
      continue;
    }
    Connection c{};
    c.id = nextId_++;
    c.kind = kind;
    c.socket = s;
    c.peer = netAddressText(peer);
    c.activity = freshPeerActivity(nowMs());
    startRawScpiSession(&c.raw);
    // A core connection is announced once it speaks, unless it speaks a scope's command set.
    c.announced = kind == ConnectionKind::Scpi || (kind == ConnectionKind::Core && request_.verbose);
    // This may move the whole vector, so no pointer or reference to a connection may be kept
    // across it. The new record is read through back() afterwards because `c` has been moved from.
    connections_.push_back(std::move(c));
    if (connections_.back().announced) say(std::string(nameOf(kind)) + connections_.back().peer + " connected");
  }
}

void ServeLoop::close(Connection* c, const char* why) {
  // The first reason stands; a later close changes nothing. The record is not erased here, since
  // callers still hold pointers to it and the loop still walks by index.
  if (c->closing) return;
  c->closing = true;
  c->why = why;
}

void ServeLoop::runScpiBytes(Connection* c, std::string_view bytes) {
  // The hold's context lives on the stack for this call only; advanceLine makes another when it
  // resumes the message.
  HoldOf hold{this, c};
  takeRawScpiBytes(engine_, &c->raw, bytes, &c->output, c->sent, ScpiHold{holdRaw, &hold});
  // Held for its answers, it goes on sending and reads nothing.
  if (c->raw.waiting.size() > kMostMessageBytes && c->wait.waitTicket == 0) close(c, "it does not read its answers");
}

// What a client may send while its message is held: a line's worth.
bool ServeLoop::takesBytes(const Connection& c) {
  // serveOnce asks this before it waits for readable bytes. A client past the bound is left
  // unread, so its further bytes stay with the network until the held message goes on.
  return c.raw.waiting.size() <= kMostMessageBytes && c.laterBytes.size() <= kMostMessageBytes;
}

void ServeLoop::answerCall(Connection* c, const std::string& call) {
  const RpcProgram program = c->kind == ConnectionKind::Portmapper ? RpcProgram::Portmapper : RpcProgram::Core;
  std::string reply;
  // The service takes its time from this field when it stamps links and judges which are idle, so
  // it is set before the call is answered.
  vxi11_.nowMs = nowMs();
  if (!answerRpcCall(&vxi11_, program, c->id, call, &reply)) {
    close(c, "a malformed RPC call");
    return;
  }
  if (vxi11_.takenBack.id != 0) sayLinkTakenBack(*c);
  if (c->kind == ConnectionKind::Core) noteWhatItSpeaks(c);
  if (reply.empty()) {  // its reply waits for the line
    // The call is kept whole because advanceLine gives it to answerCall again. Until then
    // runRpcBytes sees laterCall filled and stores what follows, which keeps the replies in order.
    c->laterCall = call;
    return;
  }
  c->output += markRpcRecord(reply);
  // Two stores are bounded: answers still in the links, which the client has not asked for by a
  // read, and replies in `output` not yet sent.
  if (vxi11AnswersOverflow(vxi11_, c->id) || c->output.size() - c->sent > kMostUnreadBytes)
    close(c, "it does not read its answers");
}

void ServeLoop::sayLinkTakenBack(const Connection& newcomer) {
  std::string owner = "?";
  for (const Connection& c : connections_) {
    if (c.id == vxi11_.takenBack.owner) owner = c.peer;
  }
  say("VXI-11 link " + std::to_string(vxi11_.takenBack.id) + " of client " + owner +
      " taken back: idle the longest, given to client " + newcomer.peer);
  // Cleared once told, or the next call would announce the same link again.
  vxi11_.takenBack = TakenBackLink{};
}

void ServeLoop::runRpcBytes(Connection* c, std::string_view bytes) {
  while (!c->closing) {
    // Tested before every record, since the call just answered may have become the waiting one.
    // The unread remainder of `bytes` then goes behind it.
    if (!c->laterCall.empty()) {
      c->laterBytes.append(bytes.data(), bytes.size());
      return;
    }
    const RpcFeed feed = feedRpcRecord(&c->records, &bytes);
    if (feed == RpcFeed::More) return;
    if (feed == RpcFeed::Broken) {
      close(c, "an RPC record past its bounds");
      return;
    }
    c->recordEnded = true;
    std::string call;
    // The swap leaves the record empty for the next call; receive also takes a record that is not
    // empty as a sign of one still incomplete.
    call.swap(c->records.record);
    answerCall(c, call);
  }
}

void ServeLoop::noteWhatItSpeaks(Connection* c) {
  const uint32_t spoken = vxi11TablesSpoken(vxi11_, c->id);
  // With no command table spoken yet there is nothing to decide, so a later call asks again. Once
  // the client is announced or quiet, the decision stays.
  if (c->announced || c->quiet || spoken == 0) return;
  c->quiet = isQuietDialectSession(spoken);
  if (!c->quiet) announce(c);
}

void ServeLoop::announce(Connection* c) {
  c->announced = true;
  say(std::string(nameOf(c->kind)) + c->peer + " connected");
}

void ServeLoop::receive(Connection* c) {
  char buffer[4096];
  // At most 64 KiB per turn, so that one busy client does not hold up the rest.
  for (int turn = 0; turn < 16 && !c->closing; ++turn) {
    const int got = netReceive(c->socket, buffer, sizeof buffer);
    // Zero means nothing more to read for now. A negative result ends the connection with no
    // reason given, which sweep reports as "left" after trying to send what is still due.
    if (got == 0) return;
    if (got < 0) {
      close(c, nullptr);
      return;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    if (c->kind == ConnectionKind::Scpi) {
      runScpiBytes(c, bytes);
      // Noted after the bytes have run, so that the session shows whether an unfinished line is
      // left over.
      notePeerBytes(&c->activity, nowMs(), bytes.find('\n') != std::string_view::npos,
                    !c->raw.lines.pending.empty() || c->raw.lines.dropping);
    } else {
      c->recordEnded = false;
      runRpcBytes(c, bytes);
      notePeerBytes(&c->activity, nowMs(), c->recordEnded,
                    !c->records.buffer.empty() || !c->records.record.empty());
    }
  }
}

void ServeLoop::flush(Connection* c) {
  while (c->sent < c->output.size()) {
    const std::size_t left = c->output.size() - c->sent;
    const int sent = netSend(c->socket, c->output.data() + c->sent, static_cast<int>(left > 65536 ? 65536 : left));
    if (sent < 0) {
      close(c, nullptr);
      return;
    }
    // The socket takes no more for now; the rest stays from `sent` on and serveOnce waits for it
    // to become writable.
    if (sent == 0) break;
    c->sent += static_cast<std::size_t>(sent);
  }
  // The buffer is emptied only when all of it is sent, so `sent` stays a valid offset while new
  // answers are appended behind it.
  if (c->sent == c->output.size()) {
    c->output.clear();
    c->sent = 0;
  }
}

void ServeLoop::answerDatagrams() {
  char buffer[9000];
  for (int i = 0; i < 16; ++i) {
    NetAddress from;
    const int got = netReceiveFrom(portmapperUdp_, buffer, sizeof buffer, &from);
    if (got < 0) return;
    std::string reply;
    // Connection ids count up from 1, so -1 stands for no connection. A datagram that cannot be
    // answered is dropped without a reply, and at most 16 are taken per turn.
    if (answerRpcCall(&vxi11_, RpcProgram::PortmapperOverUdp, -1,
                      std::string_view(buffer, static_cast<std::size_t>(got)), &reply))
      netSendTo(portmapperUdp_, reply.data(), static_cast<int>(reply.size()), from);
  }
}
