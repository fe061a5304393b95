#pragma once
// What wavedesk-send serve is asked to do, and the bounds of what a peer can
// make it hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/dialects/generator_identity.h"
#include "tools/serve/idle_peers.h"

struct ServeRequest {
  std::string host;  // 127.0.0.1, ::1, 0.0.0.0, or a host name: localhost
  uint16_t port;     // 0: any free port
  bool vxi11;
  uint16_t portmapperPort;  // where VXI-11 clients first ask: 111 unless told otherwise
  uint16_t corePortBase;    // the core channel's ten ports from here; 0: ports the system picks
  bool verbose;             // every VXI-11 session announced, a scope's per-command ones too
  std::string lanModel;     // the model IDN-SGLT-PRI? names; empty: the default one
  IdleRule idle;            // who gives up a place for a newcomer (idle_peers.h)
  GeneratorIdentity identity;  // what *IDN? answers, and the adverts' TXT records
  bool mdns;                // advertised by DNS-SD, unless serve listens on loopback only
  std::string mdnsName;     // the adverts' instance name
};

// What a peer can make the server hold, beyond the per-message and per-RPC
// bounds: connections of each kind at once (past it, a newcomer takes the
// place of the one idle longest, or is closed at once when none is idle),
// and unread answers on a raw connection (past it, the connection is closed).
constexpr int kMostScpiConnections = 16;
constexpr int kMostRpcConnections = 16;
constexpr std::size_t kMostUnreadBytes = 256 * 1024;
