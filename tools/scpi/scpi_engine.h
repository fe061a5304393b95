#pragma once
// The SCPI engine: runs program messages over an ordered list of command
// tables and the device behind them. A transport holds one of these and
// knows nothing of the commands.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_call.h"
#include "tools/scpi/scpi_status.h"
#include "tools/scpi/scpi_tree.h"

struct ScpiEngine {
  ScpiTables tables;
  ScpiDevice device;
};

// Runs one program message from `client`. Answers of its queries go to
// `reply`, joined by ";" and ended by LF (nothing when it asks nothing);
// errors go to the client's queue. `answerWaiting` says whether an earlier
// answer is still unread (the MAV bit of *STB?).
//
// A header carries on from where the one before it in the message stood
// (SCPI's header path), unless it starts with ":": that path is tried in
// every table before any table is tried from the root.
void runScpiMessage(const ScpiEngine& engine, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply);

// A message held between two of its units and going on later: while the
// device finishes what a unit asked of it (a frame on the line), or while
// enough answers wait unread. Its units point into `text`: a run is not
// moved while under way (the transports keep it on the heap).
struct ScpiMessageRun {
  std::string text;
  std::vector<ScpiUnit> units;
  std::size_t next;  // the unit to run next
  std::vector<std::string_view> path;
  ScpiCall call;
};

// Asked after each unit, the last one too: whether the message stops there
// (the answers of a message stopped after its last unit get their LF when it
// goes on). `answersHeld` counts the bytes of this message's answers not yet
// given to the reply.
struct ScpiHold {
  bool (*now)(void* context, std::size_t answersHeld);
  void* context;
};

// runScpiMessage, held where `hold` says: true when the message ran to its
// end; false when it stopped after a unit, its answers so far in `reply`
// (without their LF), to go on with resumeScpiMessage.
bool startScpiMessage(const ScpiEngine& engine, ScpiClient* client, std::string_view message, bool answerWaiting,
                      ScpiHold hold, ScpiMessageRun* run, std::string* reply);
// Goes on with a held message from its next unit, for the same client (which
// may have moved) and as startScpiMessage does.
bool resumeScpiMessage(const ScpiEngine& engine, ScpiClient* client, ScpiMessageRun* run, bool answerWaiting,
                       ScpiHold hold, std::string* reply);
