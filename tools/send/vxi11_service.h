#pragma once
// VXI-11 over ONC RPC (RFC 5531, XDR of RFC 4506): the portmapper's answer
// to where the core channel is, and the core channel's links, each an SCPI
// client of its own. Bytes in, bytes out: the event loop owns the sockets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/send/scpi_commands.h"
#include "tools/send/scpi_line_input.h"
#include "tools/send/scpi_status.h"

constexpr uint32_t kPortmapperProgram = 100000;
constexpr uint32_t kPortmapperVersion = 2;
constexpr uint16_t kPortmapperPort = 111;
constexpr uint32_t kVxi11CoreProgram = 0x0607AF;
constexpr uint32_t kVxi11CoreVersion = 1;

// What a peer can make the server hold: bytes in one RPC record (a
// DEVICE_WRITE of the largest size the link offers, and its headers),
// fragments in one record, links at once, and unread answers per link.
constexpr uint32_t kVxi11MaxWrite = 64 * 1024;
constexpr uint32_t kMostRecordBytes = kVxi11MaxWrite + 1024;
constexpr int kMostRecordFragments = 16;
constexpr std::size_t kMostLinks = 16;
constexpr std::size_t kMostUnreadAnswerBytes = 256 * 1024;

// A TCP stream of RPC records (record marking: a four-byte header of the
// last-fragment bit and a 31-bit length before each fragment).
struct RpcRecordInput {
  std::string buffer;  // bytes not yet taken into a fragment
  std::string record;  // the fragments of the record so far
  int fragments;
};

enum class RpcFeed { More, Record, Broken };

// Takes bytes from `*bytes` until a record is whole (Record, the record in
// `input->record`, the bytes after it left in `*bytes`), the bytes are used
// up (More), or the stream breaks a bound or the format (Broken: close it).
RpcFeed feedRpcRecord(RpcRecordInput* input, std::string_view* bytes);

// One record (or datagram) as it goes out on TCP: with its header.
std::string markRpcRecord(const std::string& message);

struct Vxi11Link {
  int32_t id;
  int owner;  // the connection it was made on
  ScpiClient scpi;
  ScpiLineInput input;
  std::string answers;  // unread, ended by LF each
};

struct Vxi11Service {
  ScpiInstrument* instrument;
  uint16_t corePort;
  std::vector<Vxi11Link> links;
  int32_t nextLinkId;
};

enum class RpcProgram { Portmapper, Core };

// Answers one RPC call to `program` from connection `owner`. False when the
// message is no call that can be answered (too short, a reply, ...): the
// caller drops it, and on TCP closes the connection. A call it can answer
// with an RPC error (wrong program, version or procedure, garbage
// arguments) gives that answer.
bool answerRpcCall(Vxi11Service* service, RpcProgram program, int owner, std::string_view call, std::string* reply);

// Ends every link made on the connection (when it closes).
void dropVxi11Links(Vxi11Service* service, int owner);

// True when some link of the connection holds more unread answers than the bound.
bool vxi11AnswersOverflow(const Vxi11Service& service, int owner);
