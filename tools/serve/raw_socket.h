#pragma once
// SCPI over a raw TCP socket (port 5025 by custom): the client's bytes cut
// into messages at LF, each run by the engine, the answers sent back in
// order. One session per connection, an SCPI client of its own.
#include <cstddef>
#include <string>
#include <string_view>

#include "tools/scpi/scpi_engine.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/scpi/scpi_status.h"

struct RawScpiSession {
  ScpiClient scpi;
  ScpiLineInput lines;
};

// An empty queue and cleared registers, as at connection.
void startRawScpiSession(RawScpiSession* session);

// Runs the messages that `bytes` ends; their answers go to `output`, whose
// bytes from `sent` on are not yet read by the peer (the MAV bit of *STB?).
void takeRawScpiBytes(const ScpiEngine& engine, RawScpiSession* session, std::string_view bytes, std::string* output,
                      std::size_t sent);
