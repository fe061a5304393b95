// The fake socket seam. A listener's socket is 100 + its place, a
// connection's 1000 + its peer's place; an address is its text.
#include "tests/fakes/fake_net.h"
#include "tools/serve/net_interfaces.h"

#include <cstring>

FakeNet fakeNet;

namespace {

constexpr NetSocket kFirstListener = 100;
constexpr NetSocket kFirstConnection = 1000;

NetAddress addressOf(const std::string& text) {
  NetAddress a{};
  std::memcpy(a.bytes, text.data(), text.size() < sizeof a.bytes ? text.size() : sizeof a.bytes - 1);
  a.length = static_cast<int>(text.size());
  return a;
}

std::string textOf(const NetAddress& a) { return std::string(reinterpret_cast<const char*>(a.bytes), a.length); }

std::string hostOf(const NetAddress& a) { return textOf(a).substr(0, textOf(a).rfind(':')); }

FakeListener* listenerOf(NetSocket s) {
  const NetSocket at = s - kFirstListener;
  return at >= 0 && at < static_cast<NetSocket>(fakeNet.listeners.size()) ? &fakeNet.listeners[at] : nullptr;
}

FakePeer* peerOf(NetSocket s) {
  const NetSocket at = s - kFirstConnection;
  return at >= 0 && at < static_cast<NetSocket>(fakeNet.peers.size()) ? &fakeNet.peers[at] : nullptr;
}

NetSocket listenOn(const NetAddress& address, bool datagrams, std::string* reason) {
  uint16_t port = netAddressPort(address);
  for (uint16_t taken : fakeNet.takenPorts) {
    if (taken == port) {
      *reason = "Address already in use";
      return kNoSocket;
    }
  }
  if (port == 0) port = fakeNet.nextPort++;
  FakeListener listener{};
  listener.port = port;
  listener.datagrams = datagrams;
  fakeNet.listeners.push_back(listener);
  return kFirstListener + static_cast<NetSocket>(fakeNet.listeners.size()) - 1;
}

}  // namespace

void resetFakeNet() { fakeNet = FakeNet{}; }

FakeListener* fakeListenerAt(uint16_t port) {
  for (FakeListener& l : fakeNet.listeners) {
    if (l.port == port && !l.closed) return &l;
  }
  return nullptr;
}

int connectFakePeer(uint16_t port) {
  FakePeer peer;
  peer.port = port;
  peer.address = "127.0.0.1:" + std::to_string(50000 + fakeNet.peers.size());
  fakeNet.peers.push_back(peer);
  const int at = static_cast<int>(fakeNet.peers.size()) - 1;
  if (FakeListener* l = fakeListenerAt(port)) l->waiting.push_back(at);
  return at;
}

bool netStart() { return true; }
void netStop() {}

bool netListenAddress(const std::string& host, uint16_t port, NetAddress* address, std::string* reason) {
  if (host.empty() || host == "no.such.host") {
    *reason = "Name or service not known";
    return false;
  }
  *address = addressOf(host + ":" + std::to_string(port));
  return true;
}

std::string netAddressText(const NetAddress& address) { return textOf(address); }

uint16_t netAddressPort(const NetAddress& address) {
  const std::string text = textOf(address);
  return static_cast<uint16_t>(std::stoul(text.substr(text.rfind(':') + 1)));
}

void netSetAddressPort(NetAddress* address, uint16_t port) {
  *address = addressOf(hostOf(*address) + ":" + std::to_string(port));
}

NetSocket netListenTcp(const NetAddress& address, std::string* reason) { return listenOn(address, false, reason); }
NetSocket netBindUdp(const NetAddress& address, std::string* reason) { return listenOn(address, true, reason); }

bool netLocalAddress(NetSocket socket, NetAddress* address) {
  const FakeListener* l = listenerOf(socket);
  if (l == nullptr) return false;
  netSetAddressPort(address, l->port);
  return true;
}

NetSocket netAccept(NetSocket listener, NetAddress* peer) {
  FakeListener* l = listenerOf(listener);
  if (l == nullptr || l->waiting.empty()) return kNoSocket;
  const int at = l->waiting.front();
  l->waiting.pop_front();
  fakeNet.peers[at].accepted = true;
  *peer = addressOf(fakeNet.peers[at].address);
  return kFirstConnection + at;
}

int netReceive(NetSocket socket, void* buffer, int size) {
  FakePeer* p = peerOf(socket);
  if (p == nullptr || p->serverClosed) return -1;
  if (p->toServer.empty()) return p->closed ? -1 : 0;
  const std::size_t n = p->toServer.size() < static_cast<std::size_t>(size) ? p->toServer.size() : size;
  std::memcpy(buffer, p->toServer.data(), n);
  p->toServer.erase(0, n);
  return static_cast<int>(n);
}

int netSend(NetSocket socket, const void* data, int size) {
  FakePeer* p = peerOf(socket);
  if (p == nullptr || p->serverClosed || p->closed) return -1;
  p->fromServer.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  return size;
}

int netReceiveFrom(NetSocket socket, void* buffer, int size, NetAddress* from) {
  FakeListener* l = listenerOf(socket);
  if (l == nullptr || l->datagramsIn.empty()) return -1;
  const std::string d = l->datagramsIn.front();
  l->datagramsIn.pop_front();
  const std::size_t n = d.size() < static_cast<std::size_t>(size) ? d.size() : size;
  std::memcpy(buffer, d.data(), n);
  *from = addressOf("127.0.0.1:60000");
  return static_cast<int>(n);
}

void netSendTo(NetSocket socket, const void* data, int size, const NetAddress&) {
  if (FakeListener* l = listenerOf(socket))
    l->datagramsOut.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void netClose(NetSocket socket) {
  if (FakeListener* l = listenerOf(socket)) l->closed = true;
  if (FakePeer* p = peerOf(socket)) p->serverClosed = true;
}

bool netWait(NetWaitItem* items, int count, long timeoutMicros) {
  ++fakeNet.waits;
  if (fakeNet.onWait && !fakeNet.onWait(timeoutMicros)) return false;
  for (int i = 0; i < count; ++i) {
    NetWaitItem& item = items[i];
    item.readable = item.writable = false;
    if (const FakeListener* l = listenerOf(item.socket)) {
      item.readable = item.wantRead && (!l->waiting.empty() || !l->datagramsIn.empty());
    } else if (const FakePeer* p = peerOf(item.socket)) {
      item.readable = item.wantRead && (!p->toServer.empty() || p->closed);
      item.writable = item.wantWrite && !p->closed;
    }
  }
  return true;
}

// This machine as the fake tells it: a name and the loopback address.
std::string netHostName() { return "fakehost"; }
std::vector<NetInterfaceAddress> netInterfaceAddresses() { return {NetInterfaceAddress{"127.0.0.1", ""}}; }
