#pragma once
// The VXI-11 core channel's ports: a small pool of listeners, all open from
// the start. A VISA library or a scope that asks the portmapper over TCP is
// always given the first; each GETPORT over UDP is given the next in turn,
// since the scopes that ask over UDP (Siglent's HD family) fail when sent
// back to the port they have just closed.
#include <cstdint>
#include <string>

#include "tools/serve/net_socket.h"

constexpr int kCorePoolPorts = 10;

struct CorePortPool {
  NetSocket listeners[kCorePoolPorts];
  uint16_t ports[kCorePoolPorts];
  int count;  // 0: none open
  int next;   // the one the next GETPORT over UDP is given
};

// Listens on `host` at ports base to base + 9, or, with base 0, on ten
// ports the system picks. False with a one-line reason when one cannot be
// had (then none stays open).
bool openCorePortPool(CorePortPool* pool, const NetAddress& host, uint16_t base, std::string* reason);
void closeCorePortPool(CorePortPool* pool);

// The port for a GETPORT over UDP: each in turn. (Inline, so that the
// portmapper's answer needs no sockets linked.)
inline uint16_t nextCorePort(CorePortPool* pool) {
  if (pool->count == 0) return 0;
  const uint16_t port = pool->ports[pool->next];
  pool->next = (pool->next + 1) % pool->count;
  return port;
}
