// The scope client's TCP connection over BSD sockets, with poll for the
// time-outs.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "tools/scope/client_socket.h"

namespace {

// The monotonic clock keeps deadlines unaffected when the wall clock is set.
uint64_t nowMillis() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Waits for `events` until the deadline; a signal (Ctrl+C) does not end the
// wait. 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, short events, uint64_t deadline) {
  for (;;) {
    // The time left is worked out again on each pass, so repeated signals cannot stretch the wait.
    // Past the deadline it is 0, and poll still reports a socket that is ready now.
    const uint64_t now = nowMillis();
    const int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    pollfd item{fd, events, 0};
    const int result = ::poll(&item, 1, left);
    // poll also returns above 0 for an error or a hang-up; the caller's next socket call then
    // tells which it was.
    if (result > 0) return 1;
    if (result == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

ClientSocket clientConnect(const std::string& host, uint16_t port, uint32_t timeoutMillis, std::string* reason) {
  ::signal(SIGPIPE, SIG_IGN);  // a scope that went away is an error, not the end of the program
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) {
    *reason = std::string("no such host (") + ::gai_strerror(lookup) + ")";
    return kNoClientSocket;
  }
  // One deadline covers all the addresses found: with 2000 ms, a first address silent for 1500
  // leaves 500 for the rest.
  const uint64_t deadline = nowMillis() + timeoutMillis;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // Non-blocking, so that connect, send and recv return at once and waitFor alone decides how
    // long to wait.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      *reason = std::strerror(errno);
      continue;
    }
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        const int ready = waitFor(fd, POLLOUT, deadline);
        // Writable only means that the attempt has ended. SO_ERROR tells how, and getsockopt
        // overwrites EINPROGRESS in error with it, 0 for a connection made.
        socklen_t length = sizeof error;
        if (ready == 0) {
          error = ETIMEDOUT;
        } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
          error = errno;
        }
      }
    }
    if (error == 0) break;
    *reason = error == ETIMEDOUT ? "no answer within " + std::to_string(timeoutMillis) + " ms"
                                 : std::string(std::strerror(error));
    ::close(fd);
    // Marks the closed descriptor as gone, so that running out of addresses is seen as a failure
    // after the loop.
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd >= 0) {
    const int one = 1;  // a query is one small line: send it at once
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd < 0 ? kNoClientSocket : fd;
}

bool clientSend(ClientSocket socket, const void* data, std::size_t size, uint32_t timeoutMillis, std::string* reason) {
  const int fd = static_cast<int>(socket);
  const uint64_t deadline = nowMillis() + timeoutMillis;
  const char* bytes = static_cast<const char*>(data);
  // send may take only part of the bytes; the pointer and the size move on by what it took. The
  // deadline is for the whole message, not for each part.
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // The socket's send buffer is full: wait for room, then try the same bytes again.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int ready = waitFor(fd, POLLOUT, deadline);
      if (ready > 0) continue;
      *reason = ready == 0 ? "the scope took nothing within " + std::to_string(timeoutMillis) + " ms"
                           : std::string(std::strerror(errno));
      return false;
    }
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

int clientReceive(ClientSocket socket, void* buffer, int size, uint32_t timeoutMillis, std::string* reason) {
  const int fd = static_cast<int>(socket);
  const uint64_t deadline = nowMillis() + timeoutMillis;
  // Reads before it waits, so bytes already there are returned without a poll. It returns what one
  // recv gives, which may be less than a whole answer, and the caller has to gather the rest.
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, static_cast<std::size_t>(size), 0);
    if (got > 0) return static_cast<int>(got);
    // An orderly close by the peer becomes -1 here, because 0 is this function's result for a
    // time-out. The size must be above 0, as recv also gives 0 for an empty buffer.
    if (got == 0) {
      *reason = "the scope closed the connection";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *reason = std::strerror(errno);
      return -1;
    }
    const int ready = waitFor(fd, POLLIN, deadline);
    if (ready == 0) return 0;
    if (ready < 0) {
      *reason = std::strerror(errno);
      return -1;
    }
  }
}

void clientClose(ClientSocket socket) { ::close(static_cast<int>(socket)); }
