#pragma once
// wavedesk-send serve: the generator as a network instrument. SCPI over a
// raw TCP socket and, if asked, VXI-11; one event loop, one thread, frames
// written one at a time on the open port (AppState's SerialLink).
#include <cstdint>
#include <string>

struct ServeRequest {
  std::string host;  // numeric: 127.0.0.1, ::1, 0.0.0.0
  uint16_t port;     // 0: any free port
  bool vxi11;
  uint16_t portmapperPort;  // where VXI-11 clients first ask: 111 unless told otherwise
};

// What a peer can make the server hold, beyond the per-message and per-RPC
// bounds: connections of each kind at once (the rest are closed at once),
// and unread answers on a raw connection (past it, the connection is closed).
constexpr int kMostScpiConnections = 16;
constexpr int kMostRpcConnections = 16;
constexpr std::size_t kMostUnreadBytes = 256 * 1024;

// Serves until Ctrl+C or SIGTERM, then finishes the frame in flight, closes
// every socket and gives 0; 1 when it cannot listen, 2 when the host is no
// numeric address this system has. Prints where it listens and each client
// coming and going on stdout, and trouble on stderr.
int runServe(const ServeRequest& request);
