// VXI-11 as serve offers it (vxi11_service.h): a portmapper on the
// listener's port over TCP and UDP, saying where the core channel is, and
// the core channel on a pool of ports (core_port_pool.h), its connections
// this transport's. ONC RPC records over TCP; a reply that waits for the
// generator's line is given once the line lets the call's link go on.
// Where port 111 or the pool cannot be had, VXI-11 is not served and the
// rest of the server goes on.
#include <new>
#include <string>

#include "tools/dialects/served_dialects.h"
#include "tools/rpc/rpc_record.h"
#include "tools/serve/core_port_pool.h"
#include "tools/serve/serve_log.h"
#include "tools/serve/transport.h"
#include "tools/serve/vxi11_service.h"

extern const Transport kServeVxi11;

namespace {

// What VXI-11's connections share: the links and the core channel's ports.
struct Vxi11Listening {
  Vxi11Service service;
  CorePortPool pool;
};

// One TCP connection to the portmapper or the core channel.
struct RpcConnection {
  RpcProgram program;
  RpcRecordInput records;
  std::string laterCall;   // a call whose reply waits for the line
  std::string laterBytes;  // what came after it
  bool quiet;              // a core connection that speaks a scope's command set: not announced
};

Vxi11Listening* listeningOf(void* shared) { return static_cast<Vxi11Listening*>(shared); }
RpcConnection* connectionOf(void* session) { return static_cast<RpcConnection*>(session); }
const RpcConnection* connectionOf(const void* session) { return static_cast<const RpcConnection*>(session); }

extern const Transport kPortmapperTransport;

bool holdLink(void* line, Vxi11Link* link, std::size_t) {
  return holdForLine(static_cast<ServedLine*>(line), &link->wait);
}

bool listen(const ServeContext& context, const NetAddress& host, uint16_t port, uint16_t poolBase,
            Listening* opened) {
  std::string reason;
  NetAddress at = host;
  netSetAddressPort(&at, port);
  const std::string portText = std::to_string(port);
  const NetSocket tcp = netListenTcp(at, &reason);
  if (tcp == kNoSocket) {
    warn("VXI-11 not served: port " + portText + " on " + netAddressText(at) + " cannot be had (" + reason +
         "); the raw socket goes on");
    return false;
  }
  Vxi11Listening* shared = new Vxi11Listening{};
  if (!openCorePortPool(&shared->pool, host, poolBase, &reason)) {
    warn("VXI-11 not served: no ports for its core channel (" + reason + "); the raw socket goes on");
    netClose(tcp);
    delete shared;
    return false;
  }
  const NetSocket udp = netBindUdp(at, &reason);
  if (udp == kNoSocket) warn("the portmapper answers on TCP only: UDP port " + portText + " cannot be had (" + reason + ")");
  Vxi11Service& service = shared->service;
  service.engine = context.engine;
  service.corePort = shared->pool.ports[0];
  service.corePorts = &shared->pool;
  service.nextLinkId = 1;
  service.idle = context.idle;
  service.holdLink = holdLink;
  service.holdContext = context.line;
  opened->shared = shared;
  opened->sockets.push_back(ListeningSocket{tcp, &kPortmapperTransport, false});
  if (udp != kNoSocket) opened->sockets.push_back(ListeningSocket{udp, &kPortmapperTransport, true});
  for (int i = 0; i < shared->pool.count; ++i)
    opened->sockets.push_back(ListeningSocket{shared->pool.listeners[i], &kServeVxi11, false});
  say("VXI-11 on " + netAddressText(at) + (udp != kNoSocket ? " (TCP and UDP)" : " (TCP)") +
      ", core channel on port " + std::to_string(service.corePort));
  std::string others;
  for (int i = 1; i < shared->pool.count; ++i) others += (i == 1 ? "" : ", ") + std::to_string(shared->pool.ports[i]);
  say("core channel also on ports " + others + ", each GETPORT over UDP given the next in turn");
  return true;
}

void unlisten(void* shared) {
  Vxi11Listening* listening = listeningOf(shared);
  listening->pool.count = 0;  // its sockets were among the listener's, closed by the loop
  delete listening;
}

// After a core call: a link taken back for it is said, with whose it was; a
// connection is announced once it speaks a command set other than a scope's.
void afterCoreCall(Vxi11Service* service, RpcConnection* c, const ServeContext& context, ConnectionIo* io) {
  if (service->takenBack.id != 0) {
    say("VXI-11 link " + std::to_string(service->takenBack.id) + " of client " +
        context.peerOf(context.peerContext, service->takenBack.owner) +
        " taken back: idle the longest, given to client " + *io->peer);
    service->takenBack = TakenBackLink{};
  }
  const uint32_t spoken = vxi11TablesSpoken(*service, io->id);
  if (c->quiet || spoken == 0) return;
  c->quiet = isQuietDialectSession(spoken);
  if (!c->quiet) io->announce = true;
}

void answerCall(Vxi11Service* service, RpcConnection* c, const ServeContext& context, const std::string& call,
                ConnectionIo* io) {
  std::string reply;
  service->nowMs = nowMs();
  if (!answerRpcCall(service, c->program, io->id, call, &reply)) {
    io->close = "a malformed RPC call";
    return;
  }
  if (c->program == RpcProgram::Core) afterCoreCall(service, c, context, io);
  if (reply.empty()) {  // its reply waits for the line
    c->laterCall = call;
    return;
  }
  *io->output += markRpcRecord(reply);
  if (vxi11AnswersOverflow(*service, io->id) || io->unread() > kMostUnreadBytes)
    io->close = "it does not read its answers";
}

void runRecords(Vxi11Service* service, RpcConnection* c, const ServeContext& context, std::string_view bytes,
                ConnectionIo* io) {
  while (io->close == nullptr) {
    if (!c->laterCall.empty()) {
      c->laterBytes.append(bytes.data(), bytes.size());
      return;
    }
    const RpcFeed feed = feedRpcRecord(&c->records, &bytes);
    if (feed == RpcFeed::More) return;
    if (feed == RpcFeed::Broken) {
      io->close = "an RPC record past its bounds";
      return;
    }
    io->pieceEnded = true;
    std::string call;
    call.swap(c->records.record);
    answerCall(service, c, context, call, io);
  }
}

void* openCore(void*, const ServeContext& context, ConnectionIo* io) {
  // Announced once it speaks, unless it speaks a scope's command set.
  io->announce = context.verbose;
  return new RpcConnection{RpcProgram::Core, {}, {}, {}, false};
}

void* openPortmapper(void*, const ServeContext&, ConnectionIo*) {
  return new RpcConnection{RpcProgram::Portmapper, {}, {}, {}, false};
}

void receive(void* shared, void* session, const ServeContext& context, std::string_view bytes, ConnectionIo* io) {
  runRecords(&listeningOf(shared)->service, connectionOf(session), context, bytes, io);
}

// Whether the connection's links that write may go on (their -240 queued).
bool linksMayGoOn(Vxi11Service* service, const ServeContext& context, int owner) {
  for (Vxi11Link& link : service->links) {
    if (link.owner != owner || !link.writing) continue;
    if (!lineLetsGoOn(*context.line, &link.wait, &link.scpi)) return false;
  }
  return true;
}

void goOn(void* shared, void* session, const ServeContext& context, FailedFrames failed, ConnectionIo* io) {
  Vxi11Service* service = &listeningOf(shared)->service;
  RpcConnection* c = connectionOf(session);
  for (Vxi11Link& link : service->links) {
    if (link.owner != io->id) continue;
    for (std::size_t i = 0; i < failed.count; ++i) noteFailedFrame(&link.wait, failed.tickets[i]);
  }
  if (c->laterCall.empty() || !linksMayGoOn(service, context, io->id)) return;
  std::string call;
  call.swap(c->laterCall);
  std::string bytes;
  bytes.swap(c->laterBytes);
  answerCall(service, c, context, call, io);
  if (c->laterCall.empty()) runRecords(service, c, context, bytes, io);
  else c->laterBytes = bytes;
}

bool wantsBytes(const void* session) { return connectionOf(session)->laterBytes.size() <= kMostMessageBytes; }

bool pieceUnfinished(const void* session) {
  const RpcConnection* c = connectionOf(session);
  return !c->records.buffer.empty() || !c->records.record.empty();
}

// A core connection is announced when it is closed by the server, or when it
// spoke, unless it spoke only a scope's command set; the portmapper's only
// when the server closed it.
bool closeConnection(void* shared, void* session, const char* why, ConnectionIo* io) {
  RpcConnection* c = connectionOf(session);
  const bool portmapper = c->program != RpcProgram::Core;
  if (!portmapper) {
    dropVxi11Links(&listeningOf(shared)->service, io->id);
    io->announce = !c->quiet || why != nullptr;
  }
  delete c;
  return portmapper && why != nullptr;
}

void datagram(void* shared, const ServeContext&, std::string_view in, std::string* reply) {
  if (!answerRpcCall(&listeningOf(shared)->service, RpcProgram::PortmapperOverUdp, -1, in, reply)) reply->clear();
}

// The two kinds of connection: the portmapper's over TCP (and its
// datagrams), and the core channel's, which the listeners' row names.
constexpr Transport rpcOverTcp(const char* logName, void* (*open)(void*, const ServeContext&, ConnectionIo*)) {
  Transport t{};
  t.logName = logName;
  t.open = open;
  t.receive = receive;
  t.goOn = goOn;
  t.wantsBytes = wantsBytes;
  t.pieceUnfinished = pieceUnfinished;
  t.close = closeConnection;
  return t;
}

constexpr Transport portmapper() {
  Transport t = rpcOverTcp("portmapper client ", openPortmapper);
  t.datagram = datagram;
  return t;
}

constexpr Transport coreChannel() {
  Transport t = rpcOverTcp("VXI-11 client ", openCore);
  t.listen = listen;
  t.unlisten = unlisten;
  return t;
}

const Transport kPortmapperTransport = portmapper();

}  // namespace

extern const Transport kServeVxi11 = coreChannel();
