/*
 * Moves bytes between a connection's socket and its transport's session. Each session call gets a
 * fresh ConnectionIo from ioOf, and takeIo then does what the session asked for. Closing only sets
 * a mark here; the loop closes the socket and ends the session later.
 */
#include "tools/serve/serve_connection.h"

#include "tools/serve/serve_log.h"

ConnectionIo ioOf(Connection& c) {
  ConnectionIo io;
  io.id = c.id;
  io.peer = &c.peer;
  io.output = &c.output;
  io.sent = c.sent;
  return io;
}

void takeIo(Connection* c, const ConnectionIo& io) {
  if (io.announce) announce(c);
  if (io.close != nullptr) closeConnection(c, io.close);
}

void announce(Connection* c) {
  if (c->announced) return;
  c->announced = true;
  say(c->transport->logName + c->peer + " connected");
}

// The pointer is kept, not the text, so `why` must outlive the connection. With nullptr the loop
// tries one last flush before it closes the socket.
void closeConnection(Connection* c, const char* why) {
  if (c->closing) return;
  c->closing = true;
  c->why = why;
}

void receiveFrom(Connection* c, const ServeContext& context) {
  char buffer[4096];
  for (int turn = 0; turn < 16 && !c->closing; ++turn) {
    const int got = netReceive(c->socket, buffer, sizeof buffer);
    if (got == 0) return;
    if (got < 0) {
      closeConnection(c, nullptr);
      return;
    }
    ConnectionIo io = ioOf(*c);
    c->transport->receive(c->shared, c->session, context, std::string_view(buffer, static_cast<std::size_t>(got)),
                          &io);
    notePeerBytes(&c->activity, nowMs(), io.pieceEnded, c->transport->pieceUnfinished(c->session));
    takeIo(c, io);
  }
}

void flushTo(Connection* c) {
  while (c->sent < c->output.size()) {
    const std::size_t left = c->output.size() - c->sent;
    const int sent = netSend(c->socket, c->output.data() + c->sent, static_cast<int>(left > 65536 ? 65536 : left));
    if (sent < 0) {
      closeConnection(c, nullptr);
      return;
    }
    if (sent == 0) break;
    c->sent += static_cast<std::size_t>(sent);
  }
  // Emptied only when all is sent, since until then `sent` is an offset into this buffer.
  if (c->sent == c->output.size()) {
    c->output.clear();
    c->sent = 0;
  }
}
