#pragma once
// The scope link over VXI-11 (VXI-11 B.6 over ONC RPC on TCP): the core
// channel's port asked of the host's portmapper, a link to its "inst0"
// made, commands written and answers read through it, the link destroyed.
// Over the client socket seam, with the record marking and XDR the server
// uses (tools/rpc).
#include <cstdint>
#include <string>

struct Vxi11Link {
  std::intptr_t socket = -1;  // the core channel; -1: closed
  int32_t id = -1;            // the link's id on it; -1: none
  uint32_t nextCall = 1;      // the next RPC call's id
  uint32_t timeoutMillis = 5000;  // what the scope may take, and the socket beyond it
};

bool vxi11Open(const std::string& host, uint32_t timeoutMillis, Vxi11Link* link, std::string* reason);
bool vxi11Write(Vxi11Link* link, const std::string& message, std::string* reason);
// One answer, to its END: 1 read, 0 none within the time-out, -1 failed.
int vxi11Read(Vxi11Link* link, std::string* answer, std::string* reason);
void vxi11Close(Vxi11Link* link);
