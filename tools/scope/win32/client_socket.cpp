// The scope client's TCP connection over Winsock as Windows XP SP3 has it:
// getaddrinfo for names, a non-blocking connect and select() for the
// time-outs.
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "tools/scope/client_socket.h"

namespace {

// A successful start is remembered for the whole program, while a failed one is tried again at the
// next connect.
bool winsockReady() {
  static bool started = false;
  if (!started) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return started;
}

// Also takes what getaddrinfo returns, since on Windows those codes are Winsock error numbers.
std::string errorText(int error) {
  switch (error) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAECONNRESET: return "connection reset by the scope";
    case WSAETIMEDOUT: return "connection timed out";
    case WSAEHOSTUNREACH: return "no route to host";
    case WSAENETUNREACH: return "network is unreachable";
    case WSAHOST_NOT_FOUND: return "no such host";
    default: return "Winsock error " + std::to_string(error);
  }
}

// Waits for the socket to be readable (or writable) until `deadline`
// (GetTickCount's milliseconds). 1 ready, 0 timed out, -1 failed.
int waitFor(SOCKET s, bool write, DWORD deadline) {
  const DWORD now = GetTickCount();
  // The subtraction is unsigned and only then read as signed, so it survives the tick counter's
  // wrap to 0 after about 49.7 days: from 0xFFFFFF00 to a deadline of 0x00000100 leaves 512 ms. A
  // deadline already past gives 0, and select() then only polls.
  const long left = static_cast<long>(deadline - now) > 0 ? static_cast<long>(deadline - now) : 0;
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  // Winsock reports a failed non-blocking connect in the exception set, not the write set. Without
  // it a refused connection would look like a time-out.
  FD_SET(s, &failed);
  // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
  timeval wait{left / 1000, (left % 1000) * 1000};
  const int result = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
  if (result < 0) return -1;
  if (result == 0) return 0;
  return FD_ISSET(s, &failed) ? -1 : 1;
}

}  // namespace

ClientSocket clientConnect(const std::string& host, uint16_t port, uint32_t timeoutMillis, std::string* reason) {
  if (!winsockReady()) {
    *reason = "Winsock did not start";
    return kNoClientSocket;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) {
    *reason = errorText(lookup);
    return kNoClientSocket;
  }
  // One deadline covers all the addresses of the host, so a later one gets only the time the
  // earlier ones left. The name lookup before it is not counted.
  const DWORD deadline = GetTickCount() + timeoutMillis;
  SOCKET s = INVALID_SOCKET;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      *reason = errorText(WSAGetLastError());
      continue;
    }
    u_long nonBlocking = 1;
    // The socket stays non-blocking for its whole life; clientSend and clientReceive depend on
    // that to reach their own time-outs.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int error = 0;
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        const int ready = waitFor(s, true, deadline);
        int length = sizeof error;
        // From here 0 means connected, a positive value is a Winsock error still to be put into
        // words, and -1 marks a time-out whose reason is already written and must not be replaced
        // below.
        error = 0;
        if (ready == 0) {
          *reason = "no answer within " + std::to_string(timeoutMillis) + " ms";
          error = -1;
        } else if (ready < 0) {
          // The cause of a failed connect is kept on the socket, and select() does not return it.
          // If none is recorded, the failure is reported as a refusal.
          getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
          if (error == 0) error = WSAECONNREFUSED;
        }
      }
    }
    // Leaves the loop with s connected. A failed attempt closes its socket and resets s, so after
    // the loop s alone tells success from failure.
    if (error == 0) break;
    if (error > 0) *reason = errorText(error);
    closesocket(s);
    s = INVALID_SOCKET;
  }
  freeaddrinfo(found);
  if (s == INVALID_SOCKET) return kNoClientSocket;
  BOOL yes = TRUE;  // a query is one small line: send it at once
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  return static_cast<ClientSocket>(s);
}

bool clientSend(ClientSocket socket, const void* data, std::size_t size, uint32_t timeoutMillis, std::string* reason) {
  const SOCKET s = static_cast<SOCKET>(socket);
  // The deadline is for the whole message, however many sends it takes. If 10 of 40 bytes go out,
  // the pointer moves on by 10 and the next round offers the other 30.
  const DWORD deadline = GetTickCount() + timeoutMillis;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const int sent = send(s, bytes, static_cast<int>(size), 0);
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    // Read at once, before another Winsock call can replace it.
    const int error = WSAGetLastError();
    if (sent < 0 && error == WSAEWOULDBLOCK) {
      const int ready = waitFor(s, true, deadline);
      if (ready > 0) continue;
      *reason = ready == 0 ? "the scope took nothing within " + std::to_string(timeoutMillis) + " ms"
                           : errorText(WSAGetLastError());
      return false;
    }
    *reason = errorText(error);
    return false;
  }
  return true;
}

int clientReceive(ClientSocket socket, void* buffer, int size, uint32_t timeoutMillis, std::string* reason) {
  const SOCKET s = static_cast<SOCKET>(socket);
  const DWORD deadline = GetTickCount() + timeoutMillis;
  for (;;) {
    // Receiving comes before waiting, so bytes already there are returned without a select(). The
    // result is whatever has arrived, up to size, and not necessarily a whole answer.
    const int got = recv(s, static_cast<char*>(buffer), size, 0);
    if (got > 0) return got;
    // Winsock's 0 means the peer closed the connection. It becomes -1 here because this function's
    // own 0 means a time-out.
    if (got == 0) {
      *reason = "the scope closed the connection";
      return -1;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      *reason = errorText(error);
      return -1;
    }
    // The deadline stays the same over repeated rounds, so waking without data does not lengthen
    // the wait.
    const int ready = waitFor(s, false, deadline);
    if (ready == 0) return 0;
    if (ready < 0) {
      *reason = errorText(WSAGetLastError());
      return -1;
    }
  }
}

void clientClose(ClientSocket socket) { closesocket(static_cast<SOCKET>(socket)); }
