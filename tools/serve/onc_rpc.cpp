/*
 * Turns one call message into one reply message. The header is read in wire order, then the RPC
 * version, program and program version are checked in turn, and the first mismatch writes its
 * error reply and ends the call. Only a call that passes them all reaches the program's own
 * handler, which reads its arguments from the same reader, just past the verifier.
 */
#include "tools/serve/onc_rpc.h"

#include "tools/rpc/rpc_numbers.h"

namespace {

constexpr uint32_t kMostAuthBytes = 400;

void acceptedHeader(std::string* out, uint32_t xid, uint32_t status) {
  putXdrU32(out, xid);
  putXdrU32(out, kRpcReply);
  putXdrU32(out, kRpcMsgAccepted);
  putXdrU32(out, 0);  // verifier: AUTH_NONE
  putXdrU32(out, 0);
  putXdrU32(out, status);
}

}  // namespace

bool answerOncRpcCall(const RpcProgramEntry* programs, std::size_t count, int owner, std::string_view call,
                      std::string* reply) {
  XdrReader in(call);
  const uint32_t xid = in.u32();
  const uint32_t type = in.u32();
  if (!in.ok() || type != kRpcCall) return false;
  const uint32_t rpcVersion = in.u32();
  const uint32_t prog = in.u32();
  const uint32_t vers = in.u32();
  const uint32_t procedure = in.u32();
  // The flavour word is read only to move the reader on to the credentials' body.
  in.u32();
  in.opaque(kMostAuthBytes);  // credentials: any flavour
  in.u32();
  in.opaque(kMostAuthBytes);  // verifier
  if (!in.ok()) return false;

  reply->clear();
  if (rpcVersion != kRpcVersion) {
    putXdrU32(reply, xid);
    putXdrU32(reply, kRpcReply);
    putXdrU32(reply, kRpcMsgDenied);
    putXdrU32(reply, kRpcMismatch);
    // Lowest and highest version accepted, which are the same here.
    putXdrU32(reply, kRpcVersion);
    putXdrU32(reply, kRpcVersion);
    return true;
  }
  const RpcProgramEntry* entry = nullptr;
  for (std::size_t i = 0; i < count && entry == nullptr; ++i) {
    if (programs[i].program == prog) entry = &programs[i];
  }
  if (entry == nullptr) {
    acceptedHeader(reply, xid, kRpcProgUnavail);
    return true;
  }
  if (vers != entry->version) {
    acceptedHeader(reply, xid, kRpcProgMismatch);
    putXdrU32(reply, entry->version);
    putXdrU32(reply, entry->version);
    return true;
  }
  // Results are gathered apart from the reply because the status that must precede them is known
  // only once the handler returns.
  std::string results;
  // Procedure 0 (NULL) of every program answers nothing.
  const RpcOutcome outcome =
      procedure == 0 ? RpcOutcome::Done : entry->call(entry->context, owner, procedure, &in, &results);
  switch (outcome) {
    case RpcOutcome::NoSuchProcedure: acceptedHeader(reply, xid, kRpcProcUnavail); break;
    case RpcOutcome::GarbageArguments: acceptedHeader(reply, xid, kRpcGarbageArgs); break;
    case RpcOutcome::Done:
      acceptedHeader(reply, xid, kRpcSuccess);
      *reply += results;
      break;
    // The reply was cleared above, so true with an empty reply tells the caller to keep the call
    // and ask again.
    case RpcOutcome::Later: break;
  }
  return true;
}
