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

// A numeric address (no name look-up): "127.0.0.1", "::1". False when the
// text is no address this system has (an IPv6 address where it lacks IPv6).
bool netNumericAddress(const std::string& host, uint16_t port, NetAddress* address);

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

// The next waiting connection, non-blocking; kNoSocket when there is none.
NetSocket netAccept(NetSocket listener, NetAddress* peer);

// Bytes moved, 0 when nothing can move now (would block), -1 when the
// connection is gone or failed; a receive of 0 bytes at its end gives -1 too.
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

// Blocks, using no CPU, until one of the items is ready or a stop (Ctrl+C,
// SIGTERM) is asked for. False once a stop has been asked for.
bool netWait(NetWaitItem* items, int count);
