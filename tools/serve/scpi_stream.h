#pragma once
// SCPI over a byte stream, as the raw socket and the telnet port carry it:
// the client's bytes cut into messages at LF, each run by the engine, the
// answers given back in order. One per connection, an SCPI client of its
// own. A message may be held between its units (for the generator's line,
// or while its answers wait unread); the bytes that come meanwhile wait
// behind it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tools/scpi/scpi_engine.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/scpi/scpi_status.h"
#include "tools/serve/line_wait.h"
#include "tools/serve/transport.h"

struct ScpiStream {
  ScpiClient scpi;
  ScpiLineInput lines;
  std::unique_ptr<ScpiMessageRun> run;  // the message under way
  bool holding;                         // run was held and goes on later
  std::string waiting;                  // bytes come while it is held, not yet cut
  LineWait wait;                        // what a held message waits for on the line
};

// An empty queue and cleared registers, as at connection.
void startScpiStream(ScpiStream* stream);

// Runs the messages that `bytes` ends, until `hold` holds one; then the rest
// waits in the stream. Their answers go to `output`, whose bytes from `sent`
// on are not yet read by the peer (the MAV bit of *STB?).
void takeScpiStreamBytes(const ScpiEngine& engine, ScpiStream* stream, std::string_view bytes, std::string* output,
                         std::size_t sent, ScpiHold hold);

// Goes on with a held message and then with the bytes waiting behind it,
// until they are all run or `hold` holds a message again.
void goOnScpiStream(const ScpiEngine& engine, ScpiStream* stream, std::string* output, std::size_t sent,
                    ScpiHold hold);

// The two as the server runs them for a connection: held for the line
// (holdForLine) and for answers unread past kMostUnreadBytes (until half of
// them are read); the answers
// go to io->output. takeServedBytes closes (io->close) a client that sends
// more than a line's worth while its answers wait unread; goOnServed lets a
// held client go on once the line has ended what it waits for (the -240 of
// its own frame among `failed` queued first), or once half of its unread
// answers are read.
void takeServedBytes(const ServeContext& context, ScpiStream* stream, std::string_view bytes, ConnectionIo* io);
void goOnServed(const ServeContext& context, ScpiStream* stream, FailedFrames failed, ConnectionIo* io);

// What it takes and holds: a line's worth behind a held message; and whether
// a message is begun and not yet ended.
bool scpiStreamWantsBytes(const ScpiStream& stream);
bool scpiStreamPieceUnfinished(const ScpiStream& stream);
