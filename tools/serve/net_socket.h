#pragma once
// Seam of the server: TCP and UDP sockets and the one wait of the event loop.
// POSIX and Winsock define these; no system type shows here.
#include <cstdint>
#include <string>

using NetSocket = std::intptr_t;
constexpr NetSocket kNoSocket = -1;

// An IPv4 or IPv6 address with its port, in the system's own form.
struct NetAddress {
  unsigned char bytes[128];
  int length;  // 0: none
};

// Readies the socket layer and the stop request's wake-up (on Windows,
// WSAStartup; on POSIX, SIGINT and SIGTERM held back outside the wait).
bool netStart();
void netStop();

// The address to listen on: a numeric one as it is ("127.0.0.1", "::1",
// "0.0.0.0"), else a host name looked up ("localhost"), its first IPv4
// address before any IPv6 one. False with a one-line reason when the text is
// no address this system has (an IPv6 address where it lacks IPv6) and no
// name it can look up.
bool netListenAddress(const std::string& host, uint16_t port, NetAddress* address, std::string* reason);

// "127.0.0.1:5025", "[::1]:5025".
std::string netAddressText(const NetAddress& address);
uint16_t netAddressPort(const NetAddress& address);
void netSetAddressPort(NetAddress* address, uint16_t port);

// A listening TCP socket or a bound UDP socket, non-blocking, with the
// address reused as servers do (on Windows, exclusively). kNoSocket with a
// one-line reason on failure.
NetSocket netListenTcp(const NetAddress& address, std::string* reason);
NetSocket netBindUdp(const NetAddress& address, std::string* reason);
// The address a socket is bound to (the port the system chose for port 0).
bool netLocalAddress(NetSocket socket, NetAddress* address);

// Keepalive on accepted connections: a peer silent this long is probed, this
// often, and taken as gone when it answers none of the probes (Windows XP
// and 7 send 5 probes, later Windows 10, whatever is asked), so that a
// machine switched off or unplugged does not keep its connection open.
constexpr int kKeepaliveIdleSeconds = 60;
constexpr int kKeepaliveIntervalSeconds = 10;
constexpr int kKeepaliveProbes = 6;

// The next waiting connection, non-blocking; kNoSocket when there is none.
// It has keepalive, and no Nagle delay on what the server sends (TCP_NODELAY);
// where the system offers it per socket (Linux TCP_QUICKACK, Windows 8 and
// later SIO_TCP_SET_ACK_FREQUENCY), what arrives is acknowledged at once, so
// that a client's own Nagle does not hold its next command back for the
// acknowledgement of one that had no answer (40 ms a time on Linux).
NetSocket netAccept(NetSocket listener, NetAddress* peer);

// Bytes moved, 0 when nothing can move now (would block), -1 when the
// connection is gone or failed; a receive of 0 bytes at its end gives -1 too.
// On Linux each read re-arms the immediate acknowledgement, which the
// system drops after a while.
int netReceive(NetSocket socket, void* buffer, int size);
int netSend(NetSocket socket, const void* data, int size);
// One datagram; -1 when none is waiting.
int netReceiveFrom(NetSocket socket, void* buffer, int size, NetAddress* from);
void netSendTo(NetSocket socket, const void* data, int size, const NetAddress& to);

void netClose(NetSocket socket);

struct NetWaitItem {
  NetSocket socket;
  bool wantRead;
  bool wantWrite;
  bool readable;  // set by netWait (also on an error or hang-up, so that the read finds it)
  bool writable;
};

// Blocks, using no CPU, until one of the items is ready, a stop (Ctrl+C,
// SIGTERM) is asked for or, unless it is -1, timeoutMicros has passed (a
// frame on the generator's line to look at again; Windows counts in its
// scheduler's ticks). False once a stop has been asked for.
bool netWait(NetWaitItem* items, int count, long timeoutMicros);
