#pragma once
// The portmapper (RFC 1833, version 2), as much as VXI-11 clients ask of it:
// NULL, and GETPORT for the one program the server maps.
#include <cstdint>

#include "tools/rpc/rpc_numbers.h"
#include "tools/serve/onc_rpc.h"

// Where one program is served: GETPORT tells its port, 0 for anything else.
struct PortMapping {
  uint32_t program;
  uint32_t version;
  uint32_t protocol;  // kIpProtoTcp
  uint16_t port;
  // When set, each GETPORT that finds the program is told the port this
  // gives instead (a pool handed out in turn).
  uint16_t (*nextPort)(void* context);
  void* nextPortContext;
};

RpcProgramEntry portmapperProgram(const PortMapping* mapping);
