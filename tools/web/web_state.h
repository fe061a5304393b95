#pragma once
// The instrument's state as the API gives it (GET /api/state, each event of
// /api/events, the answer of a PUT): the identity, whether Identify is on,
// and each channel as the generator has it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/web/instrument_identity.h"

struct WebChannelState {
  bool on;
  int32_t shape;         // 1 to 4
  double askedHz;        // the frequency last asked for
  double outputHz;       // the exact frequency its word gives (what FREQuency? answers)
  bool lastFrameWhole;   // its last frame went out whole (or none was sent)
};

struct WebState {
  InstrumentIdentity identity;
  bool identifyOn;
  std::vector<WebChannelState> channels;
};

// {"identity": {...}, "identify": false, "channels": [{"channel": 1, "on": ...,
// "waveform": "sine", "frequency": 1500, "output": 1499.9997802078724,
// "lastFrameWhole": true}, ...]}. Numbers as the shortest text that reads
// back as the same binary64.
std::string webStateJson(const WebState& state);

// {"error": "..."}.
std::string webErrorJson(const std::string& message);

// {"answers": [...], "errors": [...]}: what POST /api/scpi answers.
std::string webScpiJson(const std::vector<std::string>& answers, const std::vector<std::string>& errors);
