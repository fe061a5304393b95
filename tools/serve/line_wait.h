#pragma once
// What a client whose message is held waits for on the generator's line: the
// ticket of a frame (its own, or the last one asked for when it asked for
// *OPC?), with *OPC? also the end of every sweep or list started without
// CONTinuous, and whether its own last frame failed, for the -240 it is owed.
#include <cstdint>

struct LineWait {
  uint64_t waitTicket;  // held until every frame up to this one has ended; 0: not held for the line
  uint64_t ownTicket;   // the client's own last frame
  uint64_t ownFirst;    // the first of its last unit's frames (a unit may ask for two: *RCL)
  bool ownFailed;       // one of them ended without going out whole
  bool forRuns;         // held, as well, until no run started without CONTinuous is left
};

// Whether the wait holds its client for the line (not only for its unread answers).
inline bool heldForLine(const LineWait& wait) { return wait.waitTicket != 0 || wait.forRuns; }
