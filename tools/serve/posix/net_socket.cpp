#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tools/common/posix/stop_signals.h"
#include "tools/common/sweep_clock.h"
#include "tools/serve/net_socket.h"

namespace {

sigset_t waitMask;  // the mask during the wait: the stop signals let through

const sockaddr* asSockaddr(const NetAddress& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }

int fdOf(NetSocket s) { return static_cast<int>(s); }

bool nonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

NetSocket bound(const NetAddress& address, int type, std::string* reason) {
  const int fd = ::socket(asSockaddr(address)->sa_family, type, 0);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return kNoSocket;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (asSockaddr(address)->sa_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (!nonBlocking(fd) || ::bind(fd, asSockaddr(address), static_cast<socklen_t>(address.length)) != 0 ||
      (type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0)) {
    *reason = std::strerror(errno);
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

// Keepalive, no Nagle delay, and the immediate acknowledgement where the
// system has it; a failure of any leaves the connection as it is.
void tuneConnection(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
#ifdef TCP_KEEPIDLE
  const int idle = kKeepaliveIdleSeconds, interval = kKeepaliveIntervalSeconds, probes = kKeepaliveProbes;
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
}

// Linux delays the acknowledgement of what arrives by up to 40 ms, hoping
// to send it with an answer; a command with no answer then holds back the
// client's next one as long as the client's Nagle waits for it. The
// setting does not last, so it is set again after each read.
void acknowledgeAtOnce(int fd) {
#ifdef TCP_QUICKACK
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
  (void)fd;
#endif
}

}  // namespace

bool netStart() {
  // A send to a peer that has gone must give an error, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  // The stop signals are held back while the server works and let through
  // only inside the wait, so that one arriving just before the wait still
  // ends it (ppoll swaps the masks at once), and one arriving while a frame
  // goes out ends the server only after it.
  sigset_t stops;
  sigemptyset(&stops);
  addStopSignals(&stops);  // SIGHUP too: whatever it does, it does in the wait, not inside a frame
  return ::sigprocmask(SIG_BLOCK, &stops, &waitMask) == 0;
}

void netStop() {}

NetSocket netListenTcp(const NetAddress& address, std::string* reason) { return bound(address, SOCK_STREAM, reason); }
NetSocket netBindUdp(const NetAddress& address, std::string* reason) { return bound(address, SOCK_DGRAM, reason); }

bool netLocalAddress(NetSocket socket, NetAddress* address) {
  sockaddr_storage storage;
  socklen_t length = sizeof storage;
  if (::getsockname(fdOf(socket), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
  std::memset(address, 0, sizeof *address);
  std::memcpy(address->bytes, &storage, length);
  address->length = static_cast<int>(length);
  return true;
}

NetSocket netAccept(NetSocket listener, NetAddress* peer) {
  sockaddr_storage storage;
  socklen_t length = sizeof storage;
  const int fd = ::accept(fdOf(listener), reinterpret_cast<sockaddr*>(&storage), &length);
  if (fd < 0) return kNoSocket;
  if (!nonBlocking(fd)) {
    ::close(fd);
    return kNoSocket;
  }
  tuneConnection(fd);
  acknowledgeAtOnce(fd);
  std::memset(peer, 0, sizeof *peer);
  std::memcpy(peer->bytes, &storage, length);
  peer->length = static_cast<int>(length);
  return fd;
}

int netReceive(NetSocket socket, void* buffer, int size) {
  const ssize_t got = ::recv(fdOf(socket), buffer, static_cast<size_t>(size), 0);
  if (got > 0) {
    acknowledgeAtOnce(fdOf(socket));
    return static_cast<int>(got);
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

int netSend(NetSocket socket, const void* data, int size) {
  const ssize_t sent = ::send(fdOf(socket), data, static_cast<size_t>(size), MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

int netReceiveFrom(NetSocket socket, void* buffer, int size, NetAddress* from) {
  sockaddr_storage storage;
  socklen_t length = sizeof storage;
  const ssize_t got =
      ::recvfrom(fdOf(socket), buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&storage), &length);
  if (got < 0) return -1;
  std::memset(from, 0, sizeof *from);
  std::memcpy(from->bytes, &storage, length);
  from->length = static_cast<int>(length);
  return static_cast<int>(got);
}

void netSendTo(NetSocket socket, const void* data, int size, const NetAddress& to) {
  ::sendto(fdOf(socket), data, static_cast<size_t>(size), 0, asSockaddr(to), static_cast<socklen_t>(to.length));
}

void netClose(NetSocket socket) {
  if (socket != kNoSocket) ::close(fdOf(socket));
}

bool netWait(NetWaitItem* items, int count, long timeoutMicros) {
  std::vector<pollfd> polls(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    polls[i].fd = fdOf(items[i].socket);
    polls[i].events = static_cast<short>((items[i].wantRead ? POLLIN : 0) | (items[i].wantWrite ? POLLOUT : 0));
    items[i].readable = items[i].writable = false;
  }
  const timespec timeout{timeoutMicros / 1000000, (timeoutMicros % 1000000) * 1000};
  for (;;) {
    if (stopRequested()) return false;
    const int ready = ::ppoll(polls.data(), polls.size(), timeoutMicros < 0 ? nullptr : &timeout, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    break;
  }
  for (int i = 0; i < count; ++i) {
    const short got = polls[i].revents;
    items[i].readable = (got & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
    items[i].writable = (got & POLLOUT) != 0;
  }
  return !stopRequested();
}
