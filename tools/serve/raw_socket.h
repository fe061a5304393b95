#pragma once
// SCPI over a raw TCP socket (port 5025 by custom): the client's bytes cut
// into messages at LF, each run by the engine, the answers sent back in
// order. One session per connection, an SCPI client of its own. A message
// may be held between its units (for the generator's line, or while its
// answers wait unread); the bytes that come meanwhile wait behind it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tools/scpi/scpi_engine.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/scpi/scpi_status.h"

struct RawScpiSession {
  ScpiClient scpi;
  ScpiLineInput lines;
  std::unique_ptr<ScpiMessageRun> run;  // the message under way
  bool holding;                         // run was held and goes on later
  std::string waiting;                  // bytes come while it is held, not yet cut
};

// An empty queue and cleared registers, as at connection.
void startRawScpiSession(RawScpiSession* session);

// Runs the messages that `bytes` ends, until `hold` holds one; then the rest
// waits in the session. Their answers go to `output`, whose bytes from `sent`
// on are not yet read by the peer (the MAV bit of *STB?).
void takeRawScpiBytes(const ScpiEngine& engine, RawScpiSession* session, std::string_view bytes, std::string* output,
                      std::size_t sent, ScpiHold hold);

// Goes on with a held message and then with the bytes waiting behind it,
// until they are all run or `hold` holds a message again.
void goOnRawScpi(const ScpiEngine& engine, RawScpiSession* session, std::string* output, std::size_t sent,
                 ScpiHold hold);
