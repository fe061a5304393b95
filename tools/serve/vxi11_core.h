#pragma once
// The VXI-11 core channel (VXI-11 B.6): links made, written to, read from
// and destroyed, each an SCPI client of its own over the engine the server
// holds. One RPC program; bytes in, bytes out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/rpc/rpc_numbers.h"
#include "tools/rpc/rpc_record.h"
#include "tools/scpi/scpi_engine.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/scpi/scpi_status.h"
#include "tools/serve/line_wait.h"
#include "tools/serve/idle_peers.h"
#include "tools/serve/onc_rpc.h"

// What a peer can make the server hold: the largest write a link offers
// (what leaves room for its RPC headers in one record), links at once (half
// of them at most on one connection, so that one cannot hold them all), and
// unread answers per link.
constexpr uint32_t kVxi11MaxWrite = kMostRecordBytes - 1024;
constexpr std::size_t kMostLinks = 16;
constexpr std::size_t kMostLinksPerConnection = kMostLinks / 2;
constexpr std::size_t kMostUnreadAnswerBytes = 256 * 1024;

struct Vxi11Link {
  int32_t id;
  int owner;  // the connection it was made on
  ScpiClient scpi;
  ScpiLineInput input;
  std::string answers;  // unread, ended by LF each
  // A DEVICE_WRITE whose message is held for the generator's line: its
  // reply waits, and the same call, given again, goes on with the message
  // and the rest of the write.
  std::unique_ptr<ScpiMessageRun> run;
  bool writing;
  bool holding;      // run is held
  std::string rest;  // the write's data after the held message
  bool restEnds;     // the write was marked END
  LineWait wait;
  int64_t lastUsedMs;   // its last call
};

// A link taken back for a new one, for the server to say whose it was.
struct TakenBackLink {
  int32_t id;  // 0: none
  int owner;
};

struct CorePortPool;

struct Vxi11Service {
  ScpiEngine engine;
  uint16_t corePort;
  CorePortPool* corePorts;  // handed out in turn over UDP (core_port_pool.h); nullptr: corePort always
  std::vector<Vxi11Link> links;
  int32_t nextLinkId;
  // Whether a link's message is held after a unit (nullptr: never).
  bool (*holdLink)(void* context, Vxi11Link* link, std::size_t answersHeld);
  void* holdContext;
  // With every link made, a new one takes back the link unused longest, if
  // one has been unused for the idle time and has no unread answer.
  IdleRule idle = kDefaultIdleRule;
  int64_t nowMs = 0;  // the server's clock at the call
  TakenBackLink takenBack{};  // the last one, until the server clears it
};

// The core channel's program over the service's links.
RpcProgramEntry vxi11CoreProgram(Vxi11Service* service);

// Ends every link made on the connection (when it closes).
void dropVxi11Links(Vxi11Service* service, int owner);

// The tables the headers of the connection's links were found in
// (ScpiClient::tablesSpoken of each, together).
uint32_t vxi11TablesSpoken(const Vxi11Service& service, int owner);

// True when some link of the connection holds more unread answers than the bound.
bool vxi11AnswersOverflow(const Vxi11Service& service, int owner);
