#pragma once
// The generator's line as the server drives it: the frames its clients ask
// for go out one at a time, in the order asked, each whole or not at all (the
// link's writeFrameBytes); the wait for a frame to leave the driver is a step
// of the event loop, so that the other clients are answered meanwhile. Each
// frame has a ticket that says when it has ended.
#include <cstdint>
#include <deque>
#include <vector>

#include "base/port_handle.h"
#include "link/command_frame.h"
#include "link/serial_link.h"

struct LineFrame {
  uint64_t ticket;
  int channel;
  int64_t word;
  CommandFrame frame;
  bool withdrawn;  // taken back before it was written: it ends, unwritten, when its turn comes
};

struct LineFrameEnd {
  LineFrame frame;
  FrameOutcome outcome;  // whole when written and drained
  bool noRoom;           // not written: a byte found no room within the write time-out
  bool dropped;          // not written: the server stopped first
  bool withdrawn;        // not written: taken back (withdrawLineFrame)
};

struct PacedLine {
  PortHandle port;
  int32_t baudRate;
  std::deque<LineFrame> asked;  // not yet written
  bool writing;                 // `current` is being written
  bool draining;                // `current` was written and has not yet left the driver
  LineFrame current;
  FrameWriting bytes;
  uint32_t drainSince;
  uint64_t lastAsked;  // the ticket of the last frame asked for; 0 before the first
  uint64_t lastEnded;  // every frame up to this ticket has ended
};

// Queues the channel's frame for the word behind those asked for before it;
// gives its ticket.
uint64_t askLineFrame(PacedLine* line, int channel, int64_t word);

// Takes back a frame asked for and not yet written: true when it was (it
// ends, unwritten and withdrawn, in its turn, so that the tickets still end
// in order); false once it is being written, or has ended.
bool withdrawLineFrame(PacedLine* line, uint64_t ticket);

// Writes what the driver takes now of the frame being written (a byte that
// finds no room is tried again at the next steps, within the write
// time-out), sees whether the frame draining has left the driver (or its
// drain bound, drainDeadlineMillis, has passed), and goes on with the next
// frames while none is under way. The frames that ended go to `ended`, in
// order.
void stepPacedLine(PacedLine* line, std::vector<LineFrameEnd>* ended);

// How long the event loop may wait before the next step, in microseconds:
// -1 when the line has nothing to do, 0 when a frame waits to be written.
long pacedLineWaitMicros(const PacedLine& line);

// For the server's stop: waits for the frame draining, as writeFrame does, and
// drops the frames not yet written (they end as not written).
void finishPacedLine(PacedLine* line, std::vector<LineFrameEnd>* ended);
