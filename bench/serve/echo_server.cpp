// A baseline of serve's round trips: a bare echo server on loopback, what
// the network and the client cost a round trip with no SCPI and no line.
// Blocking sockets, no options; one connection at a time, each byte sent
// back as it comes.
//   echo_server        prints "listening on port N", serves until killed
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    std::perror("echo_server");
    return 1;
  }
  std::printf("listening on port %d\n", ntohs(at.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) continue;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
      if (got <= 0 || ::send(peer, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) break;
    }
    ::close(peer);
  }
}
