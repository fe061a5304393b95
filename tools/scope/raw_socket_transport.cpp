// The scope link on a raw TCP socket (HOST:PORT): SCPI lines each way, an
// answer one line.
#include <new>

#include "tools/scope/answer_line.h"
#include "tools/scope/client_socket.h"
#include "tools/scope/scope_transport.h"

namespace {

struct RawSocketSession {
  ClientSocket socket;
  // Kept from the open because every send and receive takes its own limit; an answer that comes in
  // pieces may wait this long for each.
  uint32_t timeoutMillis;
  std::string pending;  // bytes after the last line read
};

RawSocketSession* sessionOf(void* session) { return static_cast<RawSocketSession*>(session); }

void* openRawSocket(const ScopeAddress& address, uint32_t timeoutMillis, std::string* reason) {
  const ClientSocket socket = clientConnect(address.host, address.port, timeoutMillis, reason);
  if (socket == kNoClientSocket) return nullptr;
  RawSocketSession* session = new (std::nothrow) RawSocketSession{socket, timeoutMillis, std::string()};
  // The nothrow new gives null instead of throwing, so the connected socket, which no session owns
  // yet, can be closed here.
  if (session == nullptr) {
    clientClose(socket);
    *reason = "out of memory";
  }
  return session;
}

bool writeRawSocket(void* session, const std::string& message, std::string* reason) {
  RawSocketSession* s = sessionOf(session);
  // A read that timed out leaves its partial line here, which would otherwise become the front of
  // the next answer.
  s->pending.clear();  // what came unasked belongs to no query
  return clientSend(s->socket, message.data(), message.size(), s->timeoutMillis, reason);
}

int receivePiece(void* session, char* buffer, int size, std::string* reason) {
  RawSocketSession* s = sessionOf(session);
  return clientReceive(s->socket, buffer, size, s->timeoutMillis, reason);
}

int readRawSocket(void* session, std::string* answer, std::string* reason) {
  // False because TCP may split an answer anywhere: a short piece does not mark its end, only the
  // LF does.
  return readAnswerLine(&sessionOf(session)->pending, receivePiece, session, false, answer, reason);
}

void closeRawSocket(void* session) {
  // The socket's handle lives in the session, so it is closed before the delete.
  clientClose(sessionOf(session)->socket);
  delete sessionOf(session);
}

}  // namespace

const ScopeTransportOps kRawSocketTransport{"a raw socket", openRawSocket, writeRawSocket, readRawSocket,
                                            closeRawSocket};
