/*
 * Cuts a connection's bytes into messages at LF, runs them on the engine and parks the stream when
 * the hold callback stops one. New bytes come in through takeServedBytes; goOnServed, called on
 * every turn of the loop, resumes a parked stream. While `holding` is set, `run` keeps the stopped
 * message and later bytes gather in `waiting`, so order is kept. startScpiStream must come first,
 * since it allocates `run`.
 */
#include "tools/serve/scpi_stream.h"

void startScpiStream(ScpiStream* stream) {
  *stream = ScpiStream{};
  stream->run = std::make_unique<ScpiMessageRun>();
  resetScpiClient(&stream->scpi);
}

void takeScpiStreamBytes(const ScpiEngine& engine, ScpiStream* stream, std::string_view bytes, std::string* output,
                         std::size_t sent, ScpiHold hold) {
  // A line at a time, so that what follows a held message waits behind it.
  while (!bytes.empty()) {
    // Tested on every pass, because a message can be held within this same call. If "A?\nB?\n"
    // comes and A? is held, the first pass takes 3 bytes and the second puts "B?\n" into waiting.
    if (stream->holding) {
      stream->waiting.append(bytes.data(), bytes.size());
      return;
    }
    const std::size_t lf = bytes.find('\n');
    const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
    feedScpiLines(
        &stream->lines, bytes.substr(0, take), false,
        [&](std::string_view message) {
          stream->holding = !startScpiMessage(engine, &stream->scpi, message, output->size() > sent, hold,
                                               stream->run.get(), output);
        },
        [&] { reportScpiError(&stream->scpi, kScpiInputBufferOverrun); });
    bytes.remove_prefix(take);
  }
}

void goOnScpiStream(const ScpiEngine& engine, ScpiStream* stream, std::string* output, std::size_t sent,
                    ScpiHold hold) {
  if (!stream->holding) return;
  if (!resumeScpiMessage(engine, &stream->scpi, stream->run.get(), output->size() > sent, hold, output)) return;
  stream->holding = false;
  // The bytes move to a local string because the call below reads them through a view while it may
  // append to stream->waiting. With holding still set, they would go straight back there.
  std::string waiting;
  waiting.swap(stream->waiting);
  takeScpiStreamBytes(engine, stream, waiting, output, sent, hold);
}

namespace {

struct ServedHold {
  ServedLine* line;
  ScpiStream* stream;
  const ConnectionIo* io;
};

bool holdServed(void* context, std::size_t answersHeld) {
  const ServedHold* h = static_cast<const ServedHold*>(context);
  const bool forTheLine = holdForLine(h->line, &h->stream->wait);  // always asked: it takes the unit's frame
  return forTheLine || h->io->unread() + answersHeld > kMostUnreadBytes;
}

}  // namespace

void takeServedBytes(const ServeContext& context, ScpiStream* stream, std::string_view bytes, ConnectionIo* io) {
  ServedHold hold{context.line, stream, io};
  takeScpiStreamBytes(context.engine, stream, bytes, io->output, io->sent, ScpiHold{holdServed, &hold});
  // Held for its answers, it goes on sending and reads nothing.
  if (stream->waiting.size() > kMostMessageBytes && !heldForLine(stream->wait))
    io->close = "it does not read its answers";
}

void goOnServed(const ServeContext& context, ScpiStream* stream, FailedFrames failed, ConnectionIo* io) {
  // Noted before any return: the tickets are handed over for this turn only, and a stream that
  // stays held needs them later.
  for (std::size_t i = 0; i < failed.count; ++i) noteFailedFrame(&stream->wait, failed.tickets[i]);
  if (!stream->holding || !lineWaitOver(*context.line, stream->wait)) return;
  const bool heldForTheLine = heldForLine(stream->wait);
  if (!heldForTheLine && io->unread() >= kMostUnreadBytes / 2) return;
  lineLetsGoOn(*context.line, &stream->wait, &stream->scpi);
  ServedHold hold{context.line, stream, io};
  goOnScpiStream(context.engine, stream, io->output, io->sent, ScpiHold{holdServed, &hold});
}

// The loop asks this before each wait, so past the limit the client's further bytes stay in the
// socket.
bool scpiStreamWantsBytes(const ScpiStream& stream) { return stream.waiting.size() <= kMostMessageBytes; }

bool scpiStreamPieceUnfinished(const ScpiStream& stream) {
  return !stream.lines.pending.empty() || stream.lines.dropping;
}
