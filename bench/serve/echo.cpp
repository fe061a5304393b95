// The baseline of a scope's sessions with serve: a trivial TCP echo. Each
// connection's first bytes are sent back and the connection closed, one
// connection after another, with nothing parsed. With --keep, the baseline
// of serve's round trips: every byte of a connection sent back as it comes,
// until the peer closes it.
//   echo [--keep]      listens on 127.0.0.1 at a port the system picks,
//                      prints "listening on PORT", serves until killed
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool keep = argc == 2 && std::strcmp(argv[1], "--keep") == 0;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    std::perror("echo");
    return 1;
  }
  std::printf("listening on %d\n", ntohs(at.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    char buffer[4096];
    for (;;) {
      const ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0 || send(client, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got || !keep) break;
    }
    close(client);
  }
}
