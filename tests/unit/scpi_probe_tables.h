#pragma once
// Throw-away command tables for the engine's tests, each of one row, in the
// shape a second command set takes: a file of its own and a line in the
// list of served tables.
#include <string>
#include <vector>

#include "tools/scpi/scpi_tree.h"

// C<n>:OUTPut, a channel-led header as some makers' command sets have.
extern const ScpiTable kChannelLedTable;
// PRB-ID?, a header standard syntax refuses for its "-".
extern const ScpiTable kOwnedHeaderTable;

// What the rows were asked: "C2:OUTP LOAD,50", "C1:OUTP?", "PRB-ID?".
extern std::vector<std::string> probeCalls;
