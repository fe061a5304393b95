#pragma once
// One accepted connection as the loop keeps it, whatever its transport: its
// socket and peer, its transport's session, what goes out to the peer, how
// idle it is, and whether it is closing; with the steps every connection
// takes alike (its bytes read and handed to its session, its output sent,
// what its session asked for done).
#include <cstddef>
#include <string>

#include "tools/serve/idle_peers.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/serve_listeners.h"
#include "tools/serve/transport.h"

struct Connection {
  int id;
  NetSocket socket;
  std::string peer;
  const ServeListener* listener;  // its row: the places it counts against
  const Transport* transport;
  void* shared;   // what its listener's transports share
  void* session;  // its transport's
  std::string output;
  std::size_t sent;
  bool closing;
  const char* why;  // the reason for closing, when the server closes it
  bool announced;   // its "connected" line is out
  PeerActivity activity;
};

// The connection as its session sees it during a call, and what the session
// asked for in it done: the bytes it gave sent later, "connected" said,
// the connection marked closing.
ConnectionIo ioOf(Connection& c);
void takeIo(Connection* c, const ConnectionIo& io);

// Says "connected", once.
void announce(Connection* c);

// Marks it closing (the loop closes it after the turn) with the server's
// reason, nullptr when the peer went; the first reason stays.
void closeConnection(Connection* c, const char* why);

// Reads what has come (at most 64 KiB a turn, so that one busy client does
// not hold up the rest) and hands it to the session; a peer gone or failed
// closes it.
void receiveFrom(Connection* c, const ServeContext& context);

// Sends what the socket takes now of its output.
void flushTo(Connection* c);
