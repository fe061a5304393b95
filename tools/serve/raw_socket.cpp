/*
 * Cuts a raw client's byte stream into messages and runs them in order. Once the engine holds a
 * message, the session stores further bytes uncut; goOnRawScpi finishes that message and feeds the
 * stored bytes through the same path, where a later message may be held again.
 */
#include "tools/serve/raw_socket.h"

void startRawScpiSession(RawScpiSession* session) {
  *session = RawScpiSession{};
  session->run = std::make_unique<ScpiMessageRun>();
  resetScpiClient(&session->scpi);
}

void takeRawScpiBytes(const ScpiEngine& engine, RawScpiSession* session, std::string_view bytes, std::string* output,
                      std::size_t sent, ScpiHold hold) {
  // A line at a time, so that what follows a held message waits behind it.
  while (!bytes.empty()) {
    if (session->holding) {
      session->waiting.append(bytes.data(), bytes.size());
      return;
    }
    const std::size_t lf = bytes.find('\n');
    // For "A?\nB" the first pass takes 3 bytes and the second takes "B", which has no LF yet.
    const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
    feedScpiLines(
        &session->lines, bytes.substr(0, take), false,
        [&](std::string_view message) {
          session->holding = !startScpiMessage(engine, &session->scpi, message, output->size() > sent, hold,
                                               session->run.get(), output);
        },
        [&] { reportScpiError(&session->scpi, kScpiInputBufferOverrun); });
    bytes.remove_prefix(take);
  }
}

void goOnRawScpi(const ScpiEngine& engine, RawScpiSession* session, std::string* output, std::size_t sent,
                 ScpiHold hold) {
  if (!session->holding) return;
  if (!resumeScpiMessage(engine, &session->scpi, session->run.get(), output->size() > sent, hold, output)) return;
  session->holding = false;
  std::string waiting;
  // Emptied first: a new hold appends to session->waiting while `bytes` still views the local
  // string.
  waiting.swap(session->waiting);
  takeRawScpiBytes(engine, session, waiting, output, sent, hold);
}
