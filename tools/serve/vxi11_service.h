#pragma once
// VXI-11 as the server offers it, over ONC RPC (RFC 5531, XDR of RFC 4506):
// the portmapper's answer to where the core channel is, and the core
// channel's links, each an SCPI client of its own. Bytes in, bytes out: the
// event loop owns the sockets.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/rpc/rpc_record.h"
#include "tools/serve/portmapper.h"
#include "tools/serve/vxi11_core.h"

// The program a listener serves: the portmapper's port (111) over TCP or
// UDP, or the core channel's.
enum class RpcProgram { Portmapper, PortmapperOverUdp, Core };

// Answers one RPC call to the listener's program from connection `owner`
// (answerOncRpcCall over that one program).
bool answerRpcCall(Vxi11Service* service, RpcProgram program, int owner, std::string_view call, std::string* reply);
