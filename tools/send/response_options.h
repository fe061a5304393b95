#pragma once
// The command line of wavedesk-send response: the scope, the circuit's
// channels, the points, and where the results go.
#include <cstdint>
#include <string>

#include "tools/scope/scope_address.h"

struct ResponseOptions {
  ScopeAddress scope;         // --scope ADDRESS
  std::string family;         // --family NAME; empty: from *IDN?
  std::string familyFile;     // --family-file FILE; empty: none
  int channel = 1;            // --channel: the generator's channel driving the circuit
  int in = 1;                 // --in: the scope's channel on the circuit's input
  int out = 2;                // --out: on its output
  double from = 0, to = 0;    // --from, --to, in hertz
  uint32_t points = 0;        // --points N (0: not given)
  uint32_t perDecade = 0;     // --per-decade N, --log N (0: not given)
  bool lin = false;           // --lin: --points spaced linearly
  int32_t settleMillis = -1;  // --settle MS; -1: two screens, at least the scope's update
  uint32_t periods = 4;       // --periods N across the screen
  uint32_t average = 1;       // --average N
  std::string csv;            // --csv FILE
  std::string svg;            // --svg FILE
  bool help = false;
};

// The points per decade when neither --points nor --per-decade is given.
constexpr uint32_t kDefaultPerDecade = 10;

// Reads argv[first..] (what follows the word "response"). `json` is set by a
// --json among them (it may also come before "response"). False with a
// one-line `error` for a bad command line; --lin with --per-decade is one.
bool parseResponseOptions(int argc, const char* const* argv, int first, ResponseOptions* options, bool* json,
                          std::string* error);

