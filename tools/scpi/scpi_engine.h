#pragma once
// The SCPI engine: runs program messages over an ordered list of command
// tables and the device behind them. A transport holds one of these and
// knows nothing of the commands.
#include <string>
#include <string_view>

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
