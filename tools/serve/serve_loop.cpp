// The wait and the dispatch: one thread waits on every listener, connection
// and wait source at once, then serves what is ready, steps the sources
// (the sweeps' steps, then the generator's line) and closes what ended.
#include "tools/serve/serve_loop.h"

#include <string>
#include <vector>

#include "tools/dialects/served_dialects.h"
#include "tools/dialects/setup_file.h"
#include "tools/discovery/dns_sd_services.h"
#include "tools/serve/serve_adverts.h"
#include "tools/serve/serve_connection.h"
#include "tools/serve/serve_line_holds.h"
#include "tools/serve/serve_log.h"
#include "tools/serve/sweep_steps.h"

namespace {

// A listener that is open: its row and what it opened.
struct OpenListener {
  const ServeListener* row;
  Listening opened;
};

class ServeLoop {
 public:
  explicit ServeLoop(const ServeRequest& request) : request_(request) {}
  int run();

 private:
  int listen();
  void advertise();
  bool serveOnce();
  void acceptAll(const OpenListener& listener, const ListeningSocket& socket);
  int placesTaken(const ServeListener* row) const;
  void takeInCloses(const ServeListener* row);
  bool giveUpIdlest(const ServeListener* row);
  void answerDatagrams(const OpenListener& listener, const ListeningSocket& socket);
  void sweep();
  void stop();
  static std::string peerOf(void* loop, int id);
  static bool listenerPort(void* loop, const char* option, uint16_t* port);

  ServeRequest request_;
  ServedLine served_{};
  Generator generator_{};
  ServeContext context_{};
  LineHolds holds_{};
  std::vector<WaitSource> sources_;
  ServeAdverts adverts_{};
  NetAddress host_{};  // --listen's address, every listener's
  std::vector<OpenListener> listeners_;
  std::vector<Connection> connections_;
  int nextId_ = 1;
};

int ServeLoop::run() {
  generatorOnLine(&served_, &generator_);
  generator_.say = [](void*, const std::string& line) { say(line); };
  generator_.lanModel = request_.lanModel;
  generator_.identity = request_.identity;
  if (request_.settingsFolderKnown) generator_.setupsPath = request_.settingsFolder + kSetupFileName;
  context_ = ServeContext{servedEngine(&generator_), &served_, request_.verbose, request_.idle, peerOf,
                          this, listenerPort, &generator_, std::string(), std::string()};
  const int failed = listen();
  if (failed != 0) {
    stop();
    return failed;
  }
  holds_ = LineHolds{&context_, &generator_, &connections_};
  sources_.push_back(sweepStepsSource(&generator_));
  sources_.push_back(lineHoldsSource(&holds_));
  sources_.insert(sources_.end(), request_.waitSources.begin(), request_.waitSources.end());
  for (const OpenListener& l : listeners_) sources_.insert(sources_.end(), l.opened.sources.begin(), l.opened.sources.end());
  advertise();
  while (serveOnce()) {
  }
  finishLineHolds(&holds_);
  stop();
  say("stopped");
  return 0;
}

// Opens every listener asked for; 0, or the exit code of a listener that
// cannot be had (one with a listen of its own goes without it).
int ServeLoop::listen() {
  NetAddress host;
  std::string reason;
  if (!netListenAddress(request_.host, 0, &host, &reason)) {
    warn("cannot listen on '" + request_.host + "': " + reason);
    return 2;
  }
  host_ = host;
  for (const ListenerAsk& ask : request_.listeners) {
    if (!ask.on) continue;
    const ServeListener* row = ask.listener;
    OpenListener open{row, Listening{}};
    if (row->transport->listen != nullptr) {
      if (row->transport->listen(context_, host, ask.port, request_.corePortBase, &open.opened))
        listeners_.push_back(open);
      continue;
    }
    NetAddress at = host;
    netSetAddressPort(&at, ask.port);
    const NetSocket socket = netListenTcp(at, &reason);
    if (socket == kNoSocket) {
      warn("cannot listen on " + netAddressText(at) + ": " + reason);
      return 1;
    }
    netLocalAddress(socket, &at);
    open.opened.sockets.push_back(ListeningSocket{socket, row->transport, false});
    listeners_.push_back(open);
    say("listening on " + netAddressText(at) + " (" + row->name + ")");
  }
  return 0;
}

// The adverts of what really listens, at the ports the listeners have, as
// one more wait source.
void ServeLoop::advertise() {
  ServedPorts ports{};
  NetAddress listening{};
  bool any = false;
  for (const OpenListener& l : listeners_) {
    if (l.opened.sockets.empty()) continue;
    NetAddress bound = host_;
    netLocalAddress(l.opened.sockets[0].socket, &bound);
    if (!any) listening = bound;  // every listener is on the one address
    any = true;
    if (l.row->advertised != nullptr) ports.*(l.row->advertised) = netAddressPort(bound);
  }
  WaitSource source{};
  adverts_.instanceName = &context_.advertisedName;
  adverts_.hostName = &context_.advertisedHost;
  if (any && startServeAdverts(&adverts_, request_, listening, ports, &source)) sources_.push_back(source);
}

bool ServeLoop::serveOnce() {
  std::vector<NetWaitItem> items;
  for (const OpenListener& l : listeners_) {
    for (const ListeningSocket& s : l.opened.sockets) items.push_back(NetWaitItem{s.socket, true, false, false, false});
  }
  const std::size_t firstConnection = items.size();
  for (const Connection& c : connections_) {
    items.push_back(NetWaitItem{c.socket, c.transport->wantsBytes(c.session), c.sent < c.output.size(), false, false});
  }
  const std::size_t connectionCount = connections_.size();
  long timeout = -1;
  std::vector<std::size_t> sourceItems;  // where each source's items begin
  for (const WaitSource& source : sources_) {
    sourceItems.push_back(items.size());
    const long wanted = source.prepare(source.context, &items);
    if (wanted >= 0 && (timeout < 0 || wanted < timeout)) timeout = wanted;
  }
  sourceItems.push_back(items.size());
  if (!netWait(items.data(), static_cast<int>(items.size()), timeout)) return false;

  std::size_t at = 0;
  for (const OpenListener& l : listeners_) {
    for (const ListeningSocket& s : l.opened.sockets) {
      if (!items[at++].readable) continue;
      if (s.datagrams) {
        answerDatagrams(l, s);
      } else {
        acceptAll(l, s);
      }
    }
  }
  // The connections as they were when the wait began (accepted ones come after).
  for (std::size_t i = 0; i < connectionCount; ++i) {
    Connection& c = connections_[i];
    const NetWaitItem& item = items[firstConnection + i];
    if (item.readable && !c.closing) receiveFrom(&c, context_);
    if (!c.closing && (item.writable || c.sent < c.output.size())) flushTo(&c);
  }
  for (std::size_t s = 0; s < sources_.size(); ++s) {
    sources_[s].step(sources_[s].context, items.data() + sourceItems[s], sourceItems[s + 1] - sourceItems[s]);
  }
  sweep();
  return true;
}

void ServeLoop::acceptAll(const OpenListener& listener, const ListeningSocket& socket) {
  const Transport* transport = socket.transport;
  // A burst of connections is taken in one go; the wait comes back for more.
  for (int i = 0; i < 64; ++i) {
    NetAddress peer;
    const NetSocket s = netAccept(socket.socket, &peer);
    if (s == kNoSocket) return;
    if (placesTaken(listener.row) >= kMostConnectionsAtOnce) takeInCloses(listener.row);
    if (placesTaken(listener.row) >= kMostConnectionsAtOnce && !giveUpIdlest(listener.row)) {
      netClose(s);  // refused at once
      say(std::string(transport->logName) + netAddressText(peer) + " refused: " +
          std::to_string(kMostConnectionsAtOnce) + " connections already, none of them idle");
      continue;
    }
    Connection c{};
    c.id = nextId_++;
    c.socket = s;
    c.peer = netAddressText(peer);
    c.listener = listener.row;
    c.transport = transport;
    c.shared = listener.opened.shared;
    c.activity = freshPeerActivity(nowMs());
    connections_.push_back(std::move(c));
    Connection& added = connections_.back();
    ConnectionIo io = ioOf(added);
    added.session = transport->open(added.shared, context_, &io);
    takeIo(&added, io);
  }
}

int ServeLoop::placesTaken(const ServeListener* row) const {
  int n = 0;
  for (const Connection& c : connections_) n += (!c.closing && c.listener == row) ? 1 : 0;
  return n;
}

// Before a place is refused or given up: the connections of the row whose
// peers have already closed (or sent what ends them) are taken in now, with
// a look that does not wait, so that none of them holds a place. (A burst
// of quick connections is accepted in one go, before any close is seen.)
void ServeLoop::takeInCloses(const ServeListener* row) {
  std::vector<NetWaitItem> items;
  std::vector<std::size_t> which;
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    const Connection& c = connections_[i];
    if (c.closing || c.listener != row || !c.transport->wantsBytes(c.session)) continue;
    items.push_back(NetWaitItem{c.socket, true, false, false, false});
    which.push_back(i);
  }
  if (items.empty() || !netWait(items.data(), static_cast<int>(items.size()), 0)) return;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].readable) receiveFrom(&connections_[which[k]], context_);
  }
}

// Closes the connection of the row idle longest, for a newcomer; false when
// none is idle.
bool ServeLoop::giveUpIdlest(const ServeListener* row) {
  const int64_t now = nowMs();
  Connection* idlest = nullptr;
  Idleness idlestIs = Idleness::Busy;
  for (Connection& c : connections_) {
    if (c.closing || c.listener != row) continue;
    if (c.transport->keepsPlace != nullptr && c.transport->keepsPlace(c.session)) continue;
    const Idleness is = idlenessOf(c.activity, c.sent < c.output.size(), now, request_.idle);
    if (is == Idleness::Busy) continue;
    if (idlest == nullptr || idleSinceMs(c.activity, is) < idleSinceMs(idlest->activity, idlestIs)) {
      idlest = &c;
      idlestIs = is;
    }
  }
  if (idlest != nullptr) closeConnection(idlest, givenUpReason(idlestIs));
  return idlest != nullptr;
}

void ServeLoop::answerDatagrams(const OpenListener& listener, const ListeningSocket& socket) {
  char buffer[9000];
  for (int i = 0; i < 16; ++i) {
    NetAddress from;
    const int got = netReceiveFrom(socket.socket, buffer, sizeof buffer, &from);
    if (got < 0) return;
    std::string reply;
    socket.transport->datagram(listener.opened.shared, context_,
                               std::string_view(buffer, static_cast<std::size_t>(got)), &reply);
    if (!reply.empty()) netSendTo(socket.socket, reply.data(), static_cast<int>(reply.size()), from);
  }
}

void ServeLoop::sweep() {
  for (std::size_t i = connections_.size(); i-- > 0;) {
    Connection& c = connections_[i];
    if (!c.closing) continue;
    if (c.why == nullptr) flushTo(&c);  // a peer that stopped sending may still read what it asked for
    netClose(c.socket);
    ConnectionIo io = ioOf(c);
    const bool sayAnyway = c.transport->close(c.shared, c.session, c.why, &io);
    if (io.announce) announce(&c);
    if (c.announced || sayAnyway)
      say(c.transport->logName + c.peer + (c.why ? std::string(" closed: ") + c.why : std::string(" left")));
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Every connection and listener closed, with nothing said.
void ServeLoop::stop() {
  stopServeAdverts(&adverts_);
  for (Connection& c : connections_) {
    netClose(c.socket);
    ConnectionIo io = ioOf(c);
    c.transport->close(c.shared, c.session, "the server stops", &io);
  }
  connections_.clear();
  for (OpenListener& l : listeners_) {
    for (const ListeningSocket& s : l.opened.sockets) netClose(s.socket);
    if (l.row->transport->unlisten != nullptr) l.row->transport->unlisten(l.opened.shared);
  }
  listeners_.clear();
}

bool ServeLoop::listenerPort(void* loop, const char* option, uint16_t* port) {
  for (const OpenListener& l : static_cast<ServeLoop*>(loop)->listeners_) {
    if (std::string(l.row->option) != option || l.opened.sockets.empty()) continue;
    NetAddress at{};
    if (!netLocalAddress(l.opened.sockets[0].socket, &at)) return false;
    *port = netAddressPort(at);
    return true;
  }
  return false;
}

std::string ServeLoop::peerOf(void* loop, int id) {
  for (const Connection& c : static_cast<ServeLoop*>(loop)->connections_) {
    if (c.id == id) return c.peer;
  }
  return "?";
}

}  // namespace

int runServe(const ServeRequest& request) {
  if (!netStart()) {
    warn("the network cannot be used here");
    return 1;
  }
  // The loop is a temporary that is gone at the end of this statement, before the network is
  // stopped.
  const int code = ServeLoop(request).run();
  netStop();
  return code;
}
