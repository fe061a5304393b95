#pragma once
// One transport of the server: how the connections of one kind of listener
// are served, as one struct of plain functions over a session the transport
// makes and frees (the way libsigrok's drivers are written). The loop knows
// no transport by name: it accepts, reads, writes, closes and counts places,
// and hands each transport's session its bytes and the turns of the
// generator's line; what the bytes mean is the transport's.
//
// A transport is one file that defines its `const Transport` and one row of
// the listeners' table (serve_listeners.cpp); it sees what it needs as the
// plain data below and calls nothing of the loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_engine.h"
#include "tools/serve/generator_line.h"
#include "tools/serve/idle_peers.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/wait_source.h"

// What a peer can make the server hold beyond its transport's own bounds:
// answers it has not read, on any connection (past it, the connection is
// closed, or a stream's line held until it reads them).
constexpr std::size_t kMostUnreadBytes = 256 * 1024;

// What every transport is handed: the engine over the served command sets,
// the generator's line and state, and the server's own settings.
struct ServeContext {
  ScpiEngine engine;
  ServedLine* line;
  bool verbose;    // every session announced, a scope's per-command ones too
  IdleRule idle;   // who gives up a place for a newcomer (idle_peers.h)
  // The peer of connection `id` ("127.0.0.1:40022"; "?" once it is gone),
  // for a line that names another connection than the one served.
  std::string (*peerOf)(void* context, int id);
  void* peerContext;
  // Where the listener of `option` ("--listen", "--vxi11") listens, once it
  // has opened (the listeners open in the table's order): false when it is
  // off or could not be had. For a transport that names the others (the
  // web page's VISA resource strings).
  bool (*listenerPort)(void* context, const char* option, uint16_t* port);
  // The generator's channels as the engine leaves them, for a transport
  // that shows them (the web page).
  const Generator* generator;
  // Where DNS-SD advertises it, as the responder has it, for a transport
  // that shows it: the instance name (after a clash on the LAN, "NAME #2")
  // and the host's .local name; empty while nothing is advertised or the
  // responder has not yet said. The adverts keep them up to date.
  std::string advertisedName;
  std::string advertisedHost;
};

// One connection as its session sees it during a call: what goes out to its
// peer, and what the session tells the loop back.
struct ConnectionIo {
  int id;                  // the connection's number, unique while the server runs
  const std::string* peer;  // "127.0.0.1:51234"
  std::string* output;     // bytes for the peer; the loop sends them (wanting to write)
  std::size_t sent;        // how many of them have gone out
  // Set by the session:
  const char* close = nullptr;  // the loop closes the connection, giving this reason
  bool announce = false;        // the loop says "connected" now (once)
  bool pieceEnded = false;      // a line or record ended in the bytes just taken (for the idle rule)

  std::size_t unread() const { return output->size() - sent; }
};

// The frames of the line that ended in this turn without going out whole.
struct FailedFrames {
  const uint64_t* tickets;
  std::size_t count;
};

struct Listening;

struct Transport {
  // Its connections' name in the log: "client ", "VXI-11 client ".
  const char* logName;

  // Open: the sockets a listener of this transport listens on, at `host` and
  // `port` (port 0: one the system picks), each with the transport its
  // connections or datagrams are served by, and the state its transports
  // share; saying where it listens. nullptr: one TCP socket of its own,
  // said as "listening on ADDR (NAME)". Gives false when it serves nothing:
  // a fault it said already, the server going on without it.
  bool (*listen)(const ServeContext& context, const NetAddress& host, uint16_t port, uint16_t poolBase,
                 Listening* opened);
  // Frees what listen shared (its sockets are the loop's to close).
  void (*unlisten)(void* shared);

  // Accept: the session of a connection just accepted (what it sends first
  // goes to io->output; io->announce to say it at once).
  void* (*open)(void* shared, const ServeContext& context, ConnectionIo* io);
  // Bytes in, as they come.
  void (*receive)(void* shared, void* session, const ServeContext& context, std::string_view bytes,
                  ConnectionIo* io);
  // Going on after the line held it: called after every turn of the line,
  // with the frames that failed in it (the client whose own frame failed is
  // owed -240; generator_line.h's noteFailedFrame and lineLetsGoOn).
  void (*goOn)(void* shared, void* session, const ServeContext& context, FailedFrames failed, ConnectionIo* io);
  // Wanting to read: false while it holds as much as it takes from its
  // peer (its message held for the line, the bytes behind it at the bound).
  bool (*wantsBytes)(const void* session);
  // How idle it is: a line or record begun and not yet ended (the idle
  // rule's piece).
  bool (*pieceUnfinished)(const void* session);
  // Whether it keeps its place although its peer is silent (an event
  // stream, which only listens): never given up for a newcomer, only closed
  // when its peer goes. nullptr: the idle rule alone decides.
  bool (*keepsPlace)(const void* session);
  // Close: frees the session. `why` is the server's reason, nullptr when
  // the peer went. Gives true when its going is to be said although it was
  // never announced; io->announce to announce it first.
  bool (*close)(void* shared, void* session, const char* why, ConnectionIo* io);

  // For a datagram socket: the reply to one datagram (empty for none).
  // nullptr for a transport of connections only.
  void (*datagram)(void* shared, const ServeContext& context, std::string_view in, std::string* reply);
};

// A socket a listener opened and what it serves: accepted connections of
// `transport`, or, when it is a datagram socket, its datagrams answered.
struct ListeningSocket {
  NetSocket socket;
  const Transport* transport;
  bool datagrams;
};

struct Listening {
  std::vector<ListeningSocket> sockets;
  void* shared = nullptr;  // what its transports share (the transport's to free)
  // What it waits for besides its sockets (a timer of its own), stepped
  // after the line's turn.
  std::vector<WaitSource> sources;
};
