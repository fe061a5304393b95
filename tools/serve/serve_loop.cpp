#include "tools/serve/serve_loop.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/sweep_clock.h"
#include "tools/dialects/served_dialects.h"
#include "tools/serve/core_port_pool.h"
#include "tools/serve/generator_line.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/raw_socket.h"
#include "tools/serve/vxi11_service.h"

namespace {

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void warn(const std::string& line) { std::fprintf(stderr, "wavedesk-send: %s\n", line.c_str()); }

enum class Kind { Scpi, Portmapper, Core };

struct Connection {
  int id;
  Kind kind;
  NetSocket socket;
  std::string peer;
  std::string output;
  std::size_t sent;
  RawScpiSession raw;       // Scpi
  RpcRecordInput records;   // Portmapper, Core
  LineWait wait;            // Scpi: what a held message waits for on the line
  std::string laterCall;    // Core: a call whose reply waits for the line
  std::string laterBytes;   // Core: what came after it
  bool closing;
  const char* why;          // the reason for closing, when the server closes it
  bool announced;           // its "connected" line is out (a core one's waits for what it speaks)
  bool quiet;               // a core one that speaks a scope's command set: not announced
  PeerActivity activity;    // for the idle rule (idle_peers.h)
  bool recordEnded;         // in the bytes just taken (Portmapper, Core)
};

int64_t nowMs() { return static_cast<int64_t>(clockMicros() / 1000); }

class Server {
 public:
  explicit Server(const ServeRequest& request) : request_(request) {}

  int run() {
    NetAddress address;
    std::string reason;
    if (!netListenAddress(request_.host, request_.port, &address, &reason)) {
      warn("cannot listen on '" + request_.host + "': " + reason);
      return 2;
    }
    scpiListener_ = netListenTcp(address, &reason);
    if (scpiListener_ == kNoSocket) {
      warn("cannot listen on " + netAddressText(address) + ": " + reason);
      return 1;
    }
    NetAddress bound = address;
    netLocalAddress(scpiListener_, &bound);
    say("listening on " + netAddressText(bound) + " (SCPI over a raw socket)");
    if (request_.vxi11) startVxi11(address);

    initInstrument();
    while (serveOnce()) {
    }
    std::vector<LineFrameEnd> ended;
    finishPacedLine(&served_.line, &ended);
    noteEnded(ended);
    for (Connection& c : connections_) netClose(c.socket);
    for (NetSocket s : {scpiListener_, portmapperListener_, portmapperUdp_}) netClose(s);
    closeCorePortPool(&corePorts_);
    say("stopped");
    return 0;
  }

 private:
  void startVxi11(const NetAddress& address) {
    std::string reason;
    NetAddress at = address;
    netSetAddressPort(&at, request_.portmapperPort);
    const std::string portText = std::to_string(request_.portmapperPort);
    portmapperListener_ = netListenTcp(at, &reason);
    if (portmapperListener_ == kNoSocket) {
      warn("VXI-11 not served: port " + portText + " on " + netAddressText(at) + " cannot be had (" + reason +
           "); the raw socket goes on");
      return;
    }
    if (!openCorePortPool(&corePorts_, address, request_.corePortBase, &reason)) {
      warn("VXI-11 not served: no ports for its core channel (" + reason + "); the raw socket goes on");
      netClose(portmapperListener_);
      portmapperListener_ = kNoSocket;
      return;
    }
    portmapperUdp_ = netBindUdp(at, &reason);
    if (portmapperUdp_ == kNoSocket) warn("the portmapper answers on TCP only: UDP port " + portText + " cannot be had (" + reason + ")");
    vxi11_.corePort = corePorts_.ports[0];
    vxi11_.corePorts = &corePorts_;
    vxi11_.nextLinkId = 1;
    vxi11_.idle = request_.idle;
    say("VXI-11 on " + netAddressText(at) + (portmapperUdp_ != kNoSocket ? " (TCP and UDP)" : " (TCP)") +
        ", core channel on port " + std::to_string(vxi11_.corePort));
    std::string pool;
    for (int i = 1; i < corePorts_.count; ++i) pool += (i == 1 ? "" : ", ") + std::to_string(corePorts_.ports[i]);
    say("core channel also on ports " + pool + ", each GETPORT over UDP given the next in turn");
  }

  void initInstrument() {
    instrument_ = generatorOnLine(&served_);
    instrument_.say = [](void*, const std::string& line) { say(line); };
    instrument_.lanModel = request_.lanModel;
    engine_ = servedEngine(&instrument_);
    vxi11_.engine = engine_;
    vxi11_.holdLink = holdLink;
    vxi11_.holdContext = this;
  }

  // A client's message is held for the line, and a raw client's also while
  // its answers wait unread past the bound.
  struct HoldOf {
    Server* server;
    Connection* c;
  };
  static bool holdRaw(void* context, std::size_t answersHeld) {
    HoldOf* h = static_cast<HoldOf*>(context);
    const std::size_t unread = h->c->output.size() - h->c->sent + answersHeld;
    return holdForLine(&h->server->served_, &h->c->wait) || unread > kMostUnreadBytes;
  }
  static bool holdLink(void* context, Vxi11Link* link, std::size_t) {
    return holdForLine(&static_cast<Server*>(context)->served_, &link->wait);
  }

  // The frames that ended; then the clients held for them, or for their
  // answers to be read, go on.
  void advanceLine() {
    std::vector<LineFrameEnd> ended;
    stepPacedLine(&served_.line, &ended);
    noteEnded(ended);
    for (Connection& c : connections_) {
      if (c.closing) continue;
      if (c.kind == Kind::Scpi && c.raw.holding && mayGoOn(&c.wait, &c.raw.scpi) &&
          (c.wait.waitTicket != 0 || c.output.size() - c.sent < kMostUnreadBytes / 2)) {
        c.wait.waitTicket = 0;
        HoldOf hold{this, &c};
        goOnRawScpi(engine_, &c.raw, &c.output, c.sent, ScpiHold{holdRaw, &hold});
      }
      if (c.kind == Kind::Core && !c.laterCall.empty() && linksMayGoOn(c.id)) {
        std::string call;
        call.swap(c.laterCall);
        std::string bytes;
        bytes.swap(c.laterBytes);
        answerCall(&c, call);
        if (c.laterCall.empty()) runRpcBytes(&c, bytes);
        else c.laterBytes = bytes;
      }
    }
  }

  void noteEnded(const std::vector<LineFrameEnd>& ended) {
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
  bool mayGoOn(LineWait* wait, ScpiClient* client) {
    if (!lineWaitOver(served_, *wait)) return false;
    if (wait->waitTicket != 0 && wait->ownFailed) reportScpiError(client, kScpiHardwareError);
    if (wait->waitTicket != 0) wait->ownFailed = false;
    return true;
  }

  bool linksMayGoOn(int owner) {
    for (Vxi11Link& link : vxi11_.links) {
      if (link.owner != owner || !link.writing) continue;
      if (!mayGoOn(&link.wait, &link.scpi)) return false;
      link.wait.waitTicket = 0;
    }
    return true;
  }

  int countOf(Kind a, Kind b) const {
    int n = 0;
    for (const Connection& c : connections_) n += (!c.closing && (c.kind == a || c.kind == b)) ? 1 : 0;
    return n;
  }

  // Closes the connection of the kinds idle longest, for a newcomer; false
  // when none is idle.
  bool giveUpIdlest(Kind a, Kind b) {
    const int64_t now = nowMs();
    Connection* idlest = nullptr;
    Idleness idlestIs = Idleness::Busy;
    for (Connection& c : connections_) {
      if (c.closing || (c.kind != a && c.kind != b)) continue;
      const Idleness is = idlenessOf(c.activity, c.sent < c.output.size(), now, request_.idle);
      if (is == Idleness::Busy) continue;
      if (idlest == nullptr || idleSinceMs(c.activity, is) < idleSinceMs(idlest->activity, idlestIs)) {
        idlest = &c;
        idlestIs = is;
      }
    }
    if (idlest != nullptr) close(idlest, givenUpReason(idlestIs));
    return idlest != nullptr;
  }

  static const char* nameOf(Kind kind) {
    switch (kind) {
      case Kind::Scpi: return "client ";
      case Kind::Core: return "VXI-11 client ";
      case Kind::Portmapper: break;
    }
    return "portmapper client ";
  }

  void acceptAll(NetSocket listener, Kind kind) {
    // A burst of connections is taken in one go; the wait comes back for more.
    for (int i = 0; i < 64; ++i) {
      NetAddress peer;
      const NetSocket s = netAccept(listener, &peer);
      if (s == kNoSocket) return;
      const bool scpi = kind == Kind::Scpi;
      const int most = scpi ? kMostScpiConnections : kMostRpcConnections;
      const Kind alike = scpi ? kind : (kind == Kind::Core ? Kind::Portmapper : Kind::Core);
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
      c.announced = kind == Kind::Scpi || (kind == Kind::Core && request_.verbose);
      connections_.push_back(std::move(c));
      if (connections_.back().announced) say(std::string(nameOf(kind)) + connections_.back().peer + " connected");
    }
  }

  void close(Connection* c, const char* why) {
    if (c->closing) return;
    c->closing = true;
    c->why = why;
  }

  void runScpiBytes(Connection* c, std::string_view bytes) {
    HoldOf hold{this, c};
    takeRawScpiBytes(engine_, &c->raw, bytes, &c->output, c->sent, ScpiHold{holdRaw, &hold});
    // Held for its answers, it goes on sending and reads nothing.
    if (c->raw.waiting.size() > kMostMessageBytes && c->wait.waitTicket == 0) close(c, "it does not read its answers");
  }

  // What a client may send while its message is held: a line's worth.
  static bool takesBytes(const Connection& c) {
    return c.raw.waiting.size() <= kMostMessageBytes && c.laterBytes.size() <= kMostMessageBytes;
  }

  void answerCall(Connection* c, const std::string& call) {
    const RpcProgram program = c->kind == Kind::Portmapper ? RpcProgram::Portmapper : RpcProgram::Core;
    std::string reply;
    vxi11_.nowMs = nowMs();
    if (!answerRpcCall(&vxi11_, program, c->id, call, &reply)) {
      close(c, "a malformed RPC call");
      return;
    }
    if (vxi11_.takenBack.id != 0) sayLinkTakenBack(*c);
    if (c->kind == Kind::Core) noteWhatItSpeaks(c);
    if (reply.empty()) {  // its reply waits for the line
      c->laterCall = call;
      return;
    }
    c->output += markRpcRecord(reply);
    if (vxi11AnswersOverflow(vxi11_, c->id) || c->output.size() - c->sent > kMostUnreadBytes)
      close(c, "it does not read its answers");
  }

  void sayLinkTakenBack(const Connection& newcomer) {
    std::string owner = "?";
    for (const Connection& c : connections_) {
      if (c.id == vxi11_.takenBack.owner) owner = c.peer;
    }
    say("VXI-11 link " + std::to_string(vxi11_.takenBack.id) + " of client " + owner +
        " taken back: idle the longest, given to client " + newcomer.peer);
    vxi11_.takenBack = TakenBackLink{};
  }

  void runRpcBytes(Connection* c, std::string_view bytes) {
    while (!c->closing) {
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
      call.swap(c->records.record);
      answerCall(c, call);
    }
  }

  void noteWhatItSpeaks(Connection* c) {
    const uint32_t spoken = vxi11TablesSpoken(vxi11_, c->id);
    if (c->announced || c->quiet || spoken == 0) return;
    c->quiet = isQuietDialectSession(spoken);
    if (!c->quiet) announce(c);
  }

  void announce(Connection* c) {
    c->announced = true;
    say(std::string(nameOf(c->kind)) + c->peer + " connected");
  }

  void receive(Connection* c) {
    char buffer[4096];
    // At most 64 KiB per turn, so that one busy client does not hold up the rest.
    for (int turn = 0; turn < 16 && !c->closing; ++turn) {
      const int got = netReceive(c->socket, buffer, sizeof buffer);
      if (got == 0) return;
      if (got < 0) {
        close(c, nullptr);
        return;
      }
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      if (c->kind == Kind::Scpi) {
        runScpiBytes(c, bytes);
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

  void flush(Connection* c) {
    while (c->sent < c->output.size()) {
      const std::size_t left = c->output.size() - c->sent;
      const int sent = netSend(c->socket, c->output.data() + c->sent, static_cast<int>(left > 65536 ? 65536 : left));
      if (sent < 0) {
        close(c, nullptr);
        return;
      }
      if (sent == 0) break;
      c->sent += static_cast<std::size_t>(sent);
    }
    if (c->sent == c->output.size()) {
      c->output.clear();
      c->sent = 0;
    }
  }

  void answerDatagrams() {
    char buffer[9000];
    for (int i = 0; i < 16; ++i) {
      NetAddress from;
      const int got = netReceiveFrom(portmapperUdp_, buffer, sizeof buffer, &from);
      if (got < 0) return;
      std::string reply;
      if (answerRpcCall(&vxi11_, RpcProgram::PortmapperOverUdp, -1,
                        std::string_view(buffer, static_cast<std::size_t>(got)), &reply))
        netSendTo(portmapperUdp_, reply.data(), static_cast<int>(reply.size()), from);
    }
  }

  bool serveOnce() {
    std::vector<NetWaitItem> items;
    struct Listener {
      NetSocket socket;
      Kind kind;
    };
    std::vector<Listener> listeners = {{scpiListener_, Kind::Scpi}, {portmapperListener_, Kind::Portmapper}};
    for (int i = 0; i < corePorts_.count; ++i) listeners.push_back(Listener{corePorts_.listeners[i], Kind::Core});
    for (const Listener& l : listeners) {
      if (l.socket != kNoSocket) items.push_back(NetWaitItem{l.socket, true, false, false, false});
    }
    if (portmapperUdp_ != kNoSocket) items.push_back(NetWaitItem{portmapperUdp_, true, false, false, false});
    const std::size_t firstConnection = items.size();
    for (const Connection& c : connections_) {
      items.push_back(NetWaitItem{c.socket, takesBytes(c), c.sent < c.output.size(), false, false});
    }
    if (!netWait(items.data(), static_cast<int>(items.size()), pacedLineWaitMicros(served_.line))) return false;

    std::size_t at = 0;
    for (const Listener& l : listeners) {
      if (l.socket == kNoSocket) continue;
      if (items[at++].readable) acceptAll(l.socket, l.kind);
    }
    if (portmapperUdp_ != kNoSocket && items[at++].readable) answerDatagrams();
    // The connections as they were when the wait began (accepted ones come after).
    for (std::size_t i = 0; i + firstConnection < items.size() && i < connections_.size(); ++i) {
      Connection& c = connections_[i];
      const NetWaitItem& item = items[firstConnection + i];
      if (item.readable) receive(&c);
      if (!c.closing && (item.writable || c.sent < c.output.size())) flush(&c);
    }
    advanceLine();
    sweep();
    return true;
  }

  void sweep() {
    for (std::size_t i = connections_.size(); i-- > 0;) {
      Connection& c = connections_[i];
      if (!c.closing) continue;
      if (c.why == nullptr) flush(&c);  // a peer that stopped sending may still read what it asked for
      netClose(c.socket);
      if (c.kind == Kind::Core) dropVxi11Links(&vxi11_, c.id);
      if (c.kind == Kind::Core && !c.announced && (!c.quiet || c.why != nullptr)) announce(&c);
      if (c.announced || (c.kind == Kind::Portmapper && c.why != nullptr))
        say(std::string(nameOf(c.kind)) + c.peer + (c.why ? std::string(" closed: ") + c.why : " left"));
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  ServeRequest request_;
  ServedLine served_{};
  ScpiInstrument instrument_{};
  ScpiEngine engine_{};
  Vxi11Service vxi11_{};
  NetSocket scpiListener_ = kNoSocket;
  NetSocket portmapperListener_ = kNoSocket;
  NetSocket portmapperUdp_ = kNoSocket;
  CorePortPool corePorts_{};
  std::vector<Connection> connections_;
  int nextId_ = 1;
};

}  // namespace

int runServe(const ServeRequest& request) {
  if (!netStart()) {
    warn("the network cannot be used here");
    return 1;
  }
  const int code = Server(request).run();
  netStop();
  return code;
}
