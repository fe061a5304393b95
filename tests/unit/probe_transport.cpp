// A throw-away transport, written as every transport of serve is: one file
// behind one struct of operations. Each line it is sent comes back in
// capitals after "probe: "; "bye" closes the connection.
#include <cctype>
#include <string>

#include "tools/serve/transport.h"

namespace {

struct ProbeSession {
  std::string line;  // the line so far
};

void* openProbe(void*, const ServeContext&, ConnectionIo* io) {
  io->announce = true;
  return new ProbeSession{};
}

void receive(void*, void* session, const ServeContext&, std::string_view bytes, ConnectionIo* io) {
  ProbeSession* probe = static_cast<ProbeSession*>(session);
  for (char c : bytes) {
    if (c != '\n') {
      probe->line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      continue;
    }
    io->pieceEnded = true;
    if (probe->line == "BYE") io->close = "it said bye";
    if (io->close == nullptr) *io->output += "probe: " + probe->line + "\n";
    probe->line.clear();
  }
}

void goOn(void*, void*, const ServeContext&, FailedFrames, ConnectionIo*) {}
bool wantsBytes(const void*) { return true; }
bool pieceUnfinished(const void* session) { return !static_cast<const ProbeSession*>(session)->line.empty(); }

bool closeProbe(void*, void* session, const char*, ConnectionIo*) {
  delete static_cast<ProbeSession*>(session);
  return false;
}

constexpr Transport probe() {
  Transport t{};
  t.logName = "probe client ";
  t.open = openProbe;
  t.receive = receive;
  t.goOn = goOn;
  t.wantsBytes = wantsBytes;
  t.pieceUnfinished = pieceUnfinished;
  t.close = closeProbe;
  return t;
}

}  // namespace

extern const Transport kProbeTransport = probe();
