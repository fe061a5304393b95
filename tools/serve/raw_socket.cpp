#include "tools/serve/raw_socket.h"

void startRawScpiSession(RawScpiSession* session) {
  *session = RawScpiSession{};
  resetScpiClient(&session->scpi);
}

void takeRawScpiBytes(const ScpiEngine& engine, RawScpiSession* session, std::string_view bytes, std::string* output,
                      std::size_t sent) {
  feedScpiLines(
      &session->lines, bytes, false,
      [&](std::string_view message) {
        runScpiMessage(engine, &session->scpi, message, output->size() > sent, output);
      },
      [&] { reportScpiError(&session->scpi, kScpiInputBufferOverrun); });
}
