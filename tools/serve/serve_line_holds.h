#pragma once
// The clients held for the generator's line, as the loop's first wait
// source: the line stepped (paced_line.h), the server's line said of each
// frame that did not go out whole, and then every connection's session
// given its turn to go on (Transport::goOn), with the frames that failed.
#include <vector>

#include "tools/dialects/generator.h"
#include "tools/serve/serve_connection.h"
#include "tools/serve/transport.h"
#include "tools/serve/wait_source.h"

struct LineHolds {
  const ServeContext* context;
  Generator* generator;
  std::vector<Connection>* connections;
};

// The wait source over `holds`: the wait lasts no longer than the line's
// next step (pacedLineWaitMicros).
WaitSource lineHoldsSource(LineHolds* holds);

// For the server's stop: the frame draining waited for, the rest dropped
// (finishPacedLine), and what did not go out said.
void finishLineHolds(LineHolds* holds);
