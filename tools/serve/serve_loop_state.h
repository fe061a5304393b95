#pragma once
// The server's event loop as one record: its listeners, its connections and
// the line to the generator, with the steps each source file of the loop
// takes (serve_loop: start, wait, close; serve_connections: the peers, their
// bytes and answers; serve_line_holds: the clients held for the line).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/sweep_clock.h"
#include "tools/dialects/served_dialects.h"
#include "tools/serve/core_port_pool.h"
#include "tools/serve/generator_line.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/raw_socket.h"
#include "tools/serve/serve_adverts.h"
#include "tools/serve/serve_request.h"
#include "tools/serve/vxi11_service.h"

// A line on standard output (what the server does) and on standard error
// (trouble).
void say(const std::string& line);
void warn(const std::string& line);
int64_t nowMs();

enum class ConnectionKind { Scpi, Portmapper, Core };

struct Connection {
  int id;
  ConnectionKind kind;
  NetSocket socket;
  std::string peer;
  std::string output;
  std::size_t sent;
  RawScpiSession raw;       // Scpi
  RpcRecordInput records;   // Portmapper, Core
  LineWait wait;            // Scpi: what a held message waits for on the line
  std::string laterCall;    // Core: a call whose reply waits for the line
  std::string laterBytes;   // Core: what came after it
  bool closing;
  const char* why;          // the reason for closing, when the server closes it
  bool announced;           // its "connected" line is out (a core one's waits for what it speaks)
  bool quiet;               // a core one that speaks a scope's command set: not announced
  PeerActivity activity;    // for the idle rule (idle_peers.h)
  bool recordEnded;         // in the bytes just taken (Portmapper, Core)
};

class ServeLoop {
 public:
  explicit ServeLoop(const ServeRequest& request) : request_(request) {}
  int run();

 private:
  void startVxi11(const NetAddress& address);
  void initInstrument();
  bool serveOnce();
  void sweep();

  // A client's message is held for the line, and a raw client's also while
  // its answers wait unread past the bound.
  struct HoldOf {
    ServeLoop* server;
    Connection* c;
  };
  static bool holdRaw(void* context, std::size_t answersHeld);
  static bool holdLink(void* context, Vxi11Link* link, std::size_t);
  void advanceLine();
  void noteEnded(const std::vector<LineFrameEnd>& ended);
  bool mayGoOn(LineWait* wait, ScpiClient* client);
  bool linksMayGoOn(int owner);

  int countOf(ConnectionKind a, ConnectionKind b) const;
  bool giveUpIdlest(ConnectionKind a, ConnectionKind b);
  static const char* nameOf(ConnectionKind kind);
  void acceptAll(NetSocket listener, ConnectionKind kind);
  void close(Connection* c, const char* why);
  void runScpiBytes(Connection* c, std::string_view bytes);
  static bool takesBytes(const Connection& c);
  void answerCall(Connection* c, const std::string& call);
  void sayLinkTakenBack(const Connection& newcomer);
  void runRpcBytes(Connection* c, std::string_view bytes);
  void noteWhatItSpeaks(Connection* c);
  void announce(Connection* c);
  void receive(Connection* c);
  void flush(Connection* c);
  void answerDatagrams();

  ServeRequest request_;
  ServedLine served_{};
  ScpiInstrument instrument_{};
  ScpiEngine engine_{};
  Vxi11Service vxi11_{};
  NetSocket scpiListener_ = kNoSocket;
  NetSocket portmapperListener_ = kNoSocket;
  NetSocket portmapperUdp_ = kNoSocket;
  CorePortPool corePorts_{};
  ServeAdverts adverts_{};
  std::vector<Connection> connections_;
  int nextId_ = 1;
};
