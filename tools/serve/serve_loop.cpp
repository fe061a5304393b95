#include "tools/serve/serve_loop.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/serve/serve_loop_state.h"

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void warn(const std::string& line) { std::fprintf(stderr, "wavedesk-send: %s\n", line.c_str()); }

int64_t nowMs() { return static_cast<int64_t>(clockMicros() / 1000); }

int ServeLoop::run() {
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
  const uint16_t portmapper = portmapperListener_ != kNoSocket ? request_.portmapperPort : 0;
  startServeAdverts(&adverts_, request_, bound, ServedPorts{netAddressPort(bound), 0, 0, portmapper}, say, warn);
  while (serveOnce()) {
  }
  std::vector<LineFrameEnd> ended;
  finishPacedLine(&served_.line, &ended);
  noteEnded(ended);
  stopServeAdverts(&adverts_);
  for (Connection& c : connections_) netClose(c.socket);
  for (NetSocket s : {scpiListener_, portmapperListener_, portmapperUdp_}) netClose(s);
  closeCorePortPool(&corePorts_);
  say("stopped");
  return 0;
}

void ServeLoop::startVxi11(const NetAddress& address) {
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

void ServeLoop::initInstrument() {
  instrument_ = generatorOnLine(&served_);
  instrument_.say = [](void*, const std::string& line) { say(line); };
  instrument_.lanModel = request_.lanModel;
  instrument_.identity = request_.identity;
  engine_ = servedEngine(&instrument_);
  vxi11_.engine = engine_;
  vxi11_.holdLink = holdLink;
  vxi11_.holdContext = this;
}

bool ServeLoop::serveOnce() {
  std::vector<NetWaitItem> items;
  struct Listener {
    NetSocket socket;
    ConnectionKind kind;
  };
  std::vector<Listener> listeners = {{scpiListener_, ConnectionKind::Scpi}, {portmapperListener_, ConnectionKind::Portmapper}};
  for (int i = 0; i < corePorts_.count; ++i) listeners.push_back(Listener{corePorts_.listeners[i], ConnectionKind::Core});
  for (const Listener& l : listeners) {
    if (l.socket != kNoSocket) items.push_back(NetWaitItem{l.socket, true, false, false, false});
  }
  if (portmapperUdp_ != kNoSocket) items.push_back(NetWaitItem{portmapperUdp_, true, false, false, false});
  const std::size_t firstConnection = items.size();
  for (const Connection& c : connections_) {
    items.push_back(NetWaitItem{c.socket, takesBytes(c), c.sent < c.output.size(), false, false});
  }
  long timeoutMicros = pacedLineWaitMicros(served_.line);
  const std::size_t firstAdvert = items.size();
  addAdvertWaits(&adverts_, &items, &timeoutMicros);
  if (!netWait(items.data(), static_cast<int>(items.size()), timeoutMicros)) return false;
  stepServeAdverts(&adverts_, items, firstAdvert);

  std::size_t at = 0;
  for (const Listener& l : listeners) {
    if (l.socket == kNoSocket) continue;
    if (items[at++].readable) acceptAll(l.socket, l.kind);
  }
  if (portmapperUdp_ != kNoSocket && items[at++].readable) answerDatagrams();
  // The connections as they were when the wait began (accepted ones come after).
  for (std::size_t i = 0; i + firstConnection < firstAdvert && i < connections_.size(); ++i) {
    Connection& c = connections_[i];
    const NetWaitItem& item = items[firstConnection + i];
    if (item.readable) receive(&c);
    if (!c.closing && (item.writable || c.sent < c.output.size())) flush(&c);
  }
  advanceLine();
  sweep();
  return true;
}

void ServeLoop::sweep() {
  for (std::size_t i = connections_.size(); i-- > 0;) {
    Connection& c = connections_[i];
    if (!c.closing) continue;
    if (c.why == nullptr) flush(&c);  // a peer that stopped sending may still read what it asked for
    netClose(c.socket);
    if (c.kind == ConnectionKind::Core) dropVxi11Links(&vxi11_, c.id);
    if (c.kind == ConnectionKind::Core && !c.announced && (!c.quiet || c.why != nullptr)) announce(&c);
    if (c.announced || (c.kind == ConnectionKind::Portmapper && c.why != nullptr))
      say(std::string(nameOf(c.kind)) + c.peer + (c.why ? std::string(" closed: ") + c.why : " left"));
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

int runServe(const ServeRequest& request) {
  if (!netStart()) {
    warn("the network cannot be used here");
    return 1;
  }
  const int code = ServeLoop(request).run();
  netStop();
  return code;
}
