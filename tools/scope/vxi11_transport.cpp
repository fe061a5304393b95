// The scope link over VXI-11 (VXI-11 B.6 over ONC RPC on TCP): the core
// channel's port asked of the host's portmapper, a link to its "inst0"
// made, commands written and answers read through it, the link destroyed.
// Over the client socket seam, with the record marking and XDR the server
// uses (tools/rpc).
#include <new>

#include "tools/rpc/rpc_numbers.h"
#include "tools/rpc/rpc_record.h"
#include "tools/rpc/xdr.h"
#include "tools/scope/answer_line.h"
#include "tools/scope/client_socket.h"
#include "tools/scope/scope_transport.h"

namespace {

struct Vxi11Link {
  ClientSocket socket = kNoClientSocket;  // the core channel
  int32_t id = -1;                        // the link's id on it; -1: none
  uint32_t nextCall = 1;                  // the next RPC call's id
  uint32_t timeoutMillis = 5000;          // what the scope may take, and the socket beyond it
};

// The device every LAN scope names its instrument by.
constexpr const char* kDeviceName = "inst0";
// The most bytes one read asks for; a longer answer takes several reads.
constexpr uint32_t kReadSize = 64 * 1024 - 1024;
// What the socket waits beyond the time-out the call gives the scope.
constexpr uint32_t kTransportMargin = 2000;

std::string callHeader(uint32_t xid, uint32_t program, uint32_t version, uint32_t procedure) {
  std::string out;
  for (uint32_t word : {xid, kRpcCall, kRpcVersion, program, version, procedure, 0u, 0u, 0u, 0u})
    putXdrU32(&out, word);  // the last four: AUTH_NONE credentials and verifier
  return out;
}

// Reads a reply's header: true for an accepted, successful reply to `xid`,
// with the reader at its results.
bool successfulReply(XdrReader* in, uint32_t xid, std::string* reason) {
  const uint32_t replyXid = in->u32();
  const uint32_t type = in->u32();
  const uint32_t status = in->u32();
  in->u32();
  in->opaque(400);  // the verifier
  const uint32_t accepted = in->u32();
  if (!in->ok() || replyXid != xid || type != kRpcReply) {
    *reason = "a reply to another call";
    return false;
  }
  if (status != kRpcMsgAccepted || accepted != kRpcSuccess) {
    *reason = status != kRpcMsgAccepted ? "the call was denied" : "RPC error " + std::to_string(accepted);
    return false;
  }
  return true;
}

// One call; `record` keeps the reply and `results` reads its results. False
// with the reason.
bool call(std::intptr_t socket, uint32_t xid, uint32_t program, uint32_t version, uint32_t procedure,
          const std::string& args, uint32_t waitMillis, std::string* record, XdrReader* results, std::string* reason) {
  const std::string message = markRpcRecord(callHeader(xid, program, version, procedure) + args);
  if (!clientSend(socket, message.data(), message.size(), waitMillis, reason)) return false;
  RpcRecordInput input{};
  for (;;) {
    char buffer[4096];
    const int got = clientReceive(socket, buffer, sizeof buffer, waitMillis, reason);
    if (got == 0) *reason = "no answer within " + std::to_string(waitMillis) + " ms";
    if (got <= 0) return false;
    std::string_view bytes(buffer, static_cast<std::size_t>(got));
    const RpcFeed feed = feedRpcRecord(&input, &bytes);
    if (feed == RpcFeed::Broken) {
      *reason = "a malformed RPC record";
      return false;
    }
    if (feed == RpcFeed::Record) break;
  }
  *record = input.record;
  *results = XdrReader(*record);
  return successfulReply(results, xid, reason);
}

std::string u32s(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t w : words) putXdrU32(&out, w);
  return out;
}

bool coreCall(Vxi11Link* link, uint32_t procedure, const std::string& args, uint32_t waitMillis, XdrReader* results,
              std::string* storage, std::string* reason) {
  return call(link->socket, link->nextCall++, kVxi11CoreProgram, kVxi11CoreVersion, procedure, args, waitMillis,
              storage, results, reason);
}

std::string deviceError(int32_t error, uint32_t timeoutMillis) {
  switch (error) {
    case 1: return "the scope does not know the syntax";
    case 3: return "the scope says the device is not accessible";
    case 4: return "the scope says the link is invalid";
    case 11: return "the scope's device is locked by another link";
    case 15: return "no answer within " + std::to_string(timeoutMillis) + " ms";
    default: return "VXI-11 error " + std::to_string(error);
  }
}

void vxi11Close(Vxi11Link* link) {
  if (link->socket == kNoClientSocket) return;
  if (link->id >= 0) {
    XdrReader results(std::string_view{});
    std::string storage, reason;
    coreCall(link, kVxi11DestroyLink, u32s({static_cast<uint32_t>(link->id)}), link->timeoutMillis, &results,
             &storage, &reason);
  }
  clientClose(link->socket);
  link->socket = kNoClientSocket;
}

bool vxi11Open(const std::string& host, uint32_t timeoutMillis, Vxi11Link* link, std::string* reason) {
  *link = Vxi11Link{};
  link->timeoutMillis = timeoutMillis;
  // Where the core channel is: the portmapper's GETPORT.
  const std::intptr_t mapper = clientConnect(host, kPortmapperPort, link->timeoutMillis, reason);
  if (mapper == kNoClientSocket) {
    *reason = "its portmapper (port " + std::to_string(kPortmapperPort) + "): " + *reason;
    return false;
  }
  std::string record;
  XdrReader port(std::string_view{});
  const bool asked = call(mapper, 1, kPortmapperProgram, kPortmapperVersion, kPortmapperGetPort,
                          u32s({kVxi11CoreProgram, kVxi11CoreVersion, kIpProtoTcp, 0}), link->timeoutMillis, &record,
                          &port, reason);
  clientClose(mapper);
  if (!asked) {
    *reason = "its portmapper: " + *reason;
    return false;
  }
  const uint32_t corePort = port.u32();
  if (!port.ok() || corePort == 0 || corePort > 65535) {
    *reason = "its portmapper knows no VXI-11 core channel";
    return false;
  }
  link->socket = clientConnect(host, static_cast<uint16_t>(corePort), link->timeoutMillis, reason);
  if (link->socket == kNoClientSocket) {
    *reason = "its VXI-11 core channel (port " + std::to_string(corePort) + "): " + *reason;
    return false;
  }
  // CREATE_LINK: client id, no lock, lock time-out, the device.
  std::string args = u32s({1, 0, 0});
  putXdrOpaque(&args, kDeviceName);
  XdrReader results(std::string_view{});
  std::string storage;
  if (!coreCall(link, kVxi11CreateLink, args, link->timeoutMillis, &results, &storage, reason)) {
    vxi11Close(link);
    return false;
  }
  const int32_t error = results.i32();
  const int32_t id = results.i32();
  if (results.ok() && error == kVxi11ErrNone) link->id = id;
  if (!results.ok() || error != kVxi11ErrNone) {
    *reason = results.ok() ? "no link to " + std::string(kDeviceName) + ": " + deviceError(error, link->timeoutMillis)
                           : "a short reply";
    vxi11Close(link);
    return false;
  }
  return true;
}

bool vxi11Write(Vxi11Link* link, const std::string& message, std::string* reason) {
  std::string args = u32s({static_cast<uint32_t>(link->id), link->timeoutMillis, 0, kVxi11FlagEnd});
  putXdrOpaque(&args, message);
  XdrReader results(std::string_view{});
  std::string storage;
  if (!coreCall(link, kVxi11DeviceWrite, args, link->timeoutMillis + kTransportMargin, &results, &storage, reason))
    return false;
  const int32_t error = results.i32();
  if (!results.ok() || error != kVxi11ErrNone) {
    *reason = results.ok() ? deviceError(error, link->timeoutMillis) : "a short reply";
    return false;
  }
  return true;
}

// One answer, to its END: 1 read, 0 none within the time-out, -1 failed.
int vxi11Read(Vxi11Link* link, std::string* answer, std::string* reason) {
  answer->clear();
  for (;;) {
    const std::string args = u32s({static_cast<uint32_t>(link->id), kReadSize, link->timeoutMillis, 0, 0, 0});
    XdrReader results(std::string_view{});
    std::string storage;
    if (!coreCall(link, kVxi11DeviceRead, args, link->timeoutMillis + kTransportMargin, &results, &storage, reason))
      return -1;
    const int32_t error = results.i32();
    const int32_t why = results.i32();
    const std::string_view data = results.opaque(kReadSize);
    if (!results.ok()) {
      *reason = "a short reply";
      return -1;
    }
    if (error == kVxi11ErrIoTimeout) return 0;
    if (error != kVxi11ErrNone) {
      *reason = deviceError(error, link->timeoutMillis);
      return -1;
    }
    answer->append(data.data(), data.size());
    if ((why & (kVxi11ReasonEnd | kVxi11ReasonTermChar)) != 0) return 1;
    if (answer->size() > kLongestScopeAnswer) {
      *reason = "an answer longer than 64 KiB";
      return -1;
    }
  }
}

Vxi11Link* linkOf(void* session) { return static_cast<Vxi11Link*>(session); }

void* openVxi11(const ScopeAddress& address, uint32_t timeoutMillis, std::string* reason) {
  Vxi11Link* link = new (std::nothrow) Vxi11Link;
  if (link == nullptr) {
    *reason = "out of memory";
    return nullptr;
  }
  if (vxi11Open(address.host, timeoutMillis, link, reason)) return link;
  delete link;
  return nullptr;
}

bool writeVxi11(void* session, const std::string& message, std::string* reason) {
  return vxi11Write(linkOf(session), message, reason);
}

int readVxi11(void* session, std::string* answer, std::string* reason) {
  const int got = vxi11Read(linkOf(session), answer, reason);
  if (got > 0) dropLineEnds(answer);
  return got;
}

void closeVxi11(void* session) {
  vxi11Close(linkOf(session));
  delete linkOf(session);
}

}  // namespace

const ScopeTransportOps kVxi11Transport{"VXI-11", openVxi11, writeVxi11, readVxi11, closeVxi11};
