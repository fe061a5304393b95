// Winsock as Windows XP SP3 has it: select() for the wait (no WSAPoll),
// getaddrinfo and getnameinfo for numeric addresses (no inet_pton or
// inet_ntop), IPv6 only where the system's stack has it; keepalive's times
// by SIO_KEEPALIVE_VALS (Windows 2000 on). The immediate acknowledgement is
// asked for with SIO_TCP_SET_ACK_FREQUENCY, which Windows has from 8 on: on
// XP and 7 the call fails and there is no per-socket way (only the
// machine-wide TcpAckFrequency in the registry).
#define FD_SETSIZE 256
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <cstring>

#include "tools/serve/net_socket.h"

namespace {

// Ctrl+C reaches the process on a thread of the system's; a datagram to this
// socket ends the select() of the main thread.
SOCKET wakeSocket = INVALID_SOCKET;
sockaddr_in wakeAddress;
volatile LONG stopAsked = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    InterlockedExchange(&stopAsked, 1);
    const char byte = 0;
    sendto(wakeSocket, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&wakeAddress), sizeof wakeAddress);
  }
  return FALSE;  // the sender's own handler runs too
}

const sockaddr* asSockaddr(const NetAddress& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }
SOCKET sockOf(NetSocket s) { return static_cast<SOCKET>(s); }

bool wouldBlock() {
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

std::string errorText(int error) {
  switch (error) {
    case WSAEADDRINUSE: return "address already in use";
    case WSAEACCES: return "permission denied";
    case WSAEADDRNOTAVAIL: return "address not available";
    case WSAEAFNOSUPPORT: return "address family not supported";
    default: return "Winsock error " + std::to_string(error);
  }
}

NetSocket bound(const NetAddress& address, int type, std::string* reason) {
  const SOCKET s = socket(asSockaddr(address)->sa_family, type, 0);
  if (s == INVALID_SOCKET) {
    *reason = errorText(WSAGetLastError());
    return kNoSocket;
  }
  // No other program may take the same port while this one has it.
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 || bind(s, asSockaddr(address), address.length) != 0 ||
      (type == SOCK_STREAM && listen(s, SOMAXCONN) != 0)) {
    *reason = errorText(WSAGetLastError());
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<NetSocket>(s);
}

void copyAddress(const void* from, int length, NetAddress* to) {
  std::memset(to, 0, sizeof *to);
  if (length < 0 || length > static_cast<int>(sizeof to->bytes)) return;
  std::memcpy(to->bytes, from, static_cast<std::size_t>(length));
  to->length = length;
}

#ifndef SIO_TCP_SET_ACK_FREQUENCY
#define SIO_TCP_SET_ACK_FREQUENCY _WSAIOW(IOC_VENDOR, 23)
#endif

// Keepalive, no Nagle delay, and the immediate acknowledgement where the
// system has it; a failure of any leaves the connection as it is.
void tuneConnection(SOCKET s) {
  BOOL yes = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&yes), sizeof yes);
  tcp_keepalive times;
  times.onoff = 1;
  times.keepalivetime = kKeepaliveIdleSeconds * 1000u;
  times.keepaliveinterval = kKeepaliveIntervalSeconds * 1000u;
  DWORD returned = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &times, sizeof times, nullptr, 0, &returned, nullptr, nullptr);
  DWORD everySegment = 1;
  WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &everySegment, sizeof everySegment, nullptr, 0, &returned, nullptr,
           nullptr);
}

}  // namespace

bool netStart() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  wakeSocket = socket(AF_INET, SOCK_DGRAM, 0);
  if (wakeSocket == INVALID_SOCKET) return false;
  std::memset(&wakeAddress, 0, sizeof wakeAddress);
  wakeAddress.sin_family = AF_INET;
  wakeAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof wakeAddress;
  u_long nonBlocking = 1;
  if (bind(wakeSocket, reinterpret_cast<sockaddr*>(&wakeAddress), sizeof wakeAddress) != 0 ||
      getsockname(wakeSocket, reinterpret_cast<sockaddr*>(&wakeAddress), &length) != 0 ||
      ioctlsocket(wakeSocket, FIONBIO, &nonBlocking) != 0)
    return false;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  return true;
}

void netStop() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  closesocket(wakeSocket);
  wakeSocket = INVALID_SOCKET;
  WSACleanup();
}

NetSocket netListenTcp(const NetAddress& address, std::string* reason) { return bound(address, SOCK_STREAM, reason); }
NetSocket netBindUdp(const NetAddress& address, std::string* reason) { return bound(address, SOCK_DGRAM, reason); }

bool netLocalAddress(NetSocket s, NetAddress* address) {
  sockaddr_storage storage;
  int length = sizeof storage;
  if (getsockname(sockOf(s), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
  copyAddress(&storage, length, address);
  return true;
}

NetSocket netAccept(NetSocket listener, NetAddress* peer) {
  sockaddr_storage storage;
  int length = sizeof storage;
  const SOCKET s = accept(sockOf(listener), reinterpret_cast<sockaddr*>(&storage), &length);
  if (s == INVALID_SOCKET) return kNoSocket;
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  tuneConnection(s);
  copyAddress(&storage, length, peer);
  return static_cast<NetSocket>(s);
}

int netReceive(NetSocket s, void* buffer, int size) {
  const int got = recv(sockOf(s), static_cast<char*>(buffer), size, 0);
  if (got > 0) return got;
  if (got < 0 && wouldBlock()) return 0;
  return -1;
}

int netSend(NetSocket s, const void* data, int size) {
  const int sent = send(sockOf(s), static_cast<const char*>(data), size, 0);
  if (sent >= 0) return sent;
  return wouldBlock() ? 0 : -1;
}

int netReceiveFrom(NetSocket s, void* buffer, int size, NetAddress* from) {
  sockaddr_storage storage;
  int length = sizeof storage;
  const int got = recvfrom(sockOf(s), static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&storage),
                           &length);
  if (got < 0) return -1;
  copyAddress(&storage, length, from);
  return got;
}

void netSendTo(NetSocket s, const void* data, int size, const NetAddress& to) {
  sendto(sockOf(s), static_cast<const char*>(data), size, 0, asSockaddr(to), to.length);
}

void netClose(NetSocket s) {
  if (s != kNoSocket) closesocket(sockOf(s));
}

bool netWait(NetWaitItem* items, int count, long timeoutMicros) {
  timeval timeout{timeoutMicros / 1000000, timeoutMicros % 1000000};
  for (;;) {
    if (InterlockedCompareExchange(&stopAsked, 0, 0) != 0) return false;
    fd_set reads, writes, errors;
    FD_ZERO(&reads);
    FD_ZERO(&writes);
    FD_ZERO(&errors);
    FD_SET(wakeSocket, &reads);
    for (int i = 0; i < count && i < FD_SETSIZE - 1; ++i) {
      items[i].readable = items[i].writable = false;
      if (items[i].wantRead) FD_SET(sockOf(items[i].socket), &reads);
      if (items[i].wantWrite) FD_SET(sockOf(items[i].socket), &writes);
      FD_SET(sockOf(items[i].socket), &errors);
    }
    const int ready = select(0, &reads, &writes, &errors, timeoutMicros < 0 ? nullptr : &timeout);
    if (ready == SOCKET_ERROR) return false;
    if (ready == 0) return InterlockedCompareExchange(&stopAsked, 0, 0) == 0;  // the time-out
    if (FD_ISSET(wakeSocket, &reads)) {
      char byte;
      while (recv(wakeSocket, &byte, 1, 0) > 0) {
      }
      continue;  // a stray datagram from elsewhere only wakes the wait
    }
    for (int i = 0; i < count; ++i) {
      const SOCKET s = sockOf(items[i].socket);
      items[i].readable = FD_ISSET(s, &reads) || FD_ISSET(s, &errors);
      items[i].writable = FD_ISSET(s, &writes) != 0;
    }
    return InterlockedCompareExchange(&stopAsked, 0, 0) == 0;
  }
}
