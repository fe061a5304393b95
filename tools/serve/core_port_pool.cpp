/*
 * Opens the pool's listeners one after another, all or none, and closes them again; count tracks
 * how many are open.
 */
#include "tools/serve/core_port_pool.h"

bool openCorePortPool(CorePortPool* pool, const NetAddress& host, uint16_t base, std::string* reason) {
  *pool = CorePortPool{};
  // With ten ports the highest base is 65526, as 65526 + 9 = 65535.
  if (base != 0 && base > 65535 - (kCorePoolPorts - 1)) {
    *reason = "ports " + std::to_string(base) + " to " + std::to_string(base + kCorePoolPorts - 1) + " pass 65535";
    return false;
  }
  for (int i = 0; i < kCorePoolPorts; ++i) {
    NetAddress at = host;
    netSetAddressPort(&at, base == 0 ? 0 : static_cast<uint16_t>(base + i));
    const NetSocket listener = netListenTcp(at, reason);
    if (listener == kNoSocket || !netLocalAddress(listener, &at)) {
      // This listener is not in count yet, so closeCorePortPool would miss it.
      if (listener != kNoSocket) netClose(listener);
      if (base != 0) *reason = "port " + std::to_string(base + i) + ": " + *reason;
      closeCorePortPool(pool);
      return false;
    }
    pool->listeners[i] = listener;
    pool->ports[i] = netAddressPort(at);
    pool->count = i + 1;
  }
  return true;
}

void closeCorePortPool(CorePortPool* pool) {
  for (int i = 0; i < pool->count; ++i) netClose(pool->listeners[i]);
  pool->count = 0;
  pool->next = 0;
}
