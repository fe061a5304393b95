#pragma once
// ONC RPC calls answered (RFC 5531): the call's header read, its program,
// version and procedure found in a table of programs, and the reply (or the
// RPC error) written. Bytes in, bytes out: the event loop owns the sockets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/rpc/xdr.h"

// Later: the procedure's results are not ready (a VXI-11 write waiting for
// the generator's line); the reply is left empty, and the same call is
// answered again when they may be.
enum class RpcOutcome { Done, NoSuchProcedure, GarbageArguments, Later };

// One program a server offers, registered by its module (portmapper.h,
// vxi11_core.h). call() reads the procedure's arguments from `args` and
// puts its results in `results`; `owner` is the connection it came on.
struct RpcProgramEntry {
  uint32_t program;
  uint32_t version;
  RpcOutcome (*call)(void* context, int owner, uint32_t procedure, XdrReader* args, std::string* results);
  void* context;
};

// Answers one call. False when the message is no call that can be answered
// (too short, a reply, credentials past their bound): the caller drops it,
// and on TCP closes the connection. A call it can answer with an RPC error
// (no such program, version or procedure, garbage arguments) gives that.
bool answerOncRpcCall(const RpcProgramEntry* programs, std::size_t count, int owner, std::string_view call,
                      std::string* reply);
