// SCPI over a raw TCP socket (port 5025 by custom): a byte stream of
// messages ended by LF, answers back the same way (scpi_stream.h).
#include <new>

#include "tools/serve/scpi_stream.h"
#include "tools/serve/transport.h"

namespace {

ScpiStream* streamOf(void* session) { return static_cast<ScpiStream*>(session); }
const ScpiStream* streamOf(const void* session) { return static_cast<const ScpiStream*>(session); }

// The stream allocated here is the session pointer that later calls cast back with streamOf, and
// closeStream deletes it. Setting announce has takeIo say "connected" as soon as the session is
// open.
void* openStream(void*, const ServeContext&, ConnectionIo* io) {
  ScpiStream* stream = new ScpiStream{};
  startScpiStream(stream);
  io->announce = true;
  return stream;
}

void receive(void*, void* session, const ServeContext& context, std::string_view bytes, ConnectionIo* io) {
  takeServedBytes(context, streamOf(session), bytes, io);
  // Looks at the bytes received, not at what ran, so an LF counts even when it only joins the
  // bytes waiting behind a held message.
  io->pieceEnded = bytes.find('\n') != std::string_view::npos;
}

void goOn(void*, void* session, const ServeContext& context, FailedFrames failed, ConnectionIo* io) {
  goOnServed(context, streamOf(session), failed, io);
}

bool wantsBytes(const void* session) { return scpiStreamWantsBytes(*streamOf(session)); }

bool pieceUnfinished(const void* session) { return scpiStreamPieceUnfinished(*streamOf(session)); }

bool closeStream(void*, void* session, const char*, ConnectionIo*) {
  delete streamOf(session);
  return false;  // announced when it came
}

constexpr Transport rawSocket() {
  Transport t{};
  t.logName = "client ";
  t.open = openStream;
  t.receive = receive;
  t.goOn = goOn;
  t.wantsBytes = wantsBytes;
  t.pieceUnfinished = pieceUnfinished;
  t.close = closeStream;
  return t;
}

}  // namespace

// A const at namespace scope is private to its source file by default; extern lets the listeners'
// table link to it.
extern const Transport kServeRawSocket = rawSocket();
