#pragma once
// The server's line to the generator: the open port of AppState's
// SerialLink, the settings it was read with, and the frames its clients ask
// for, put on it one at a time (paced_line.h) while the clients go on being
// answered; a client's message is held after a unit that put a frame in
// line, or asked for *OPC?, until those frames have ended.
#include <cstdint>
#include <string>

#include "tools/dialects/generator.h"
#include "tools/serve/line_wait.h"
#include "tools/serve/paced_line.h"

struct ServedLine {
  PacedLine line;
  const Generator* generator;  // whose runs *OPC? waits for (generatorOnLine)
  // What the unit that just ran asked of the line: a frame (its ticket), a
  // wait for every frame asked for (*OPC?, *OPC, *WAI).
  uint64_t unitFrame;
  uint64_t unitFirstFrame;  // the first of them, when the unit asked for more than one (*RCL)
  bool unitAwaits;
};

// The generator as the settings describe it, in its *RST state, its frames
// queued on `served`'s line (which it readies on AppState's port), its
// sweeps' steps put in line without holding any client (and taken back
// when a run stops) on the tools' clock (sweep_clock.h).
void generatorOnLine(ServedLine* served, Generator* generator);

// After a unit of a client's message: true when the message is to be held
// for the line, with what it waits for in `wait`.
bool holdForLine(ServedLine* served, LineWait* wait);

// Whether a client held for the line may go on: the frames it waits for
// have ended, and, after *OPC?, every run it waits for.
bool lineWaitOver(const ServedLine& served, const LineWait& wait);

// A frame that did not go out whole: the client whose own frame it was is
// owed -240 when it goes on.
void noteFailedFrame(LineWait* wait, uint64_t ticket);

// The wait is over (lineWaitOver): the -240 the client is owed is queued
// first, and the wait is cleared. False while it is not over.
bool lineLetsGoOn(const ServedLine& served, LineWait* wait, ScpiClient* client);

// A frame has ended: the generator and AppState's TuningWord1/2 learn what
// the generator has. Gives the line the server says about a frame that did
// not go out whole ("" for one that did, and for one taken back).
std::string lineFrameEnded(ServedLine* served, Generator* generator, const LineFrameEnd& end);
