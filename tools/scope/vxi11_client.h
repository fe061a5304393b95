#pragma once
// The scope link over VXI-11 (VXI-11 B.6 over ONC RPC on TCP): the core
// channel's port asked of the host's portmapper, a link to its "inst0"
// made, commands written and answers read through it, the link destroyed.
// Over the client socket seam, with the record marking and XDR the server
// uses (tools/rpc).
#include <string>

#include "tools/scope/scope_link.h"

bool vxi11Open(const std::string& host, ScopeLink* link, std::string* reason);
bool vxi11Write(ScopeLink* link, const std::string& message, std::string* reason);
// One answer, to its END: 1 read, 0 none within the time-out, -1 failed.
int vxi11Read(ScopeLink* link, std::string* answer, std::string* reason);
void vxi11Close(ScopeLink* link);
