#pragma once
// What a PUT of a channel asks for, read and checked whole before any of it
// is done: a frequency read as the command line reads it (units, fractions,
// "$" hex, the small m refused) and within the generator's range, on or
// off, a waveform. The change then runs as an SCPI message of its own,
// through the same engine and line as every SCPI client's.
#include <cstdint>
#include <string>

struct ChannelChange {
  bool setsFrequency;
  double hz;
  bool setsOn;
  bool on;
  bool setsShape;
  int32_t shape;  // 1 sine, 2 triangle, 3 ramp, 4 square
};

// The waveforms' names in the API and on the page, shape 1 to 4.
const char* waveformName(int32_t shape);

// Reads `body` ({"frequency": "1.5 kHz" | 1500, "on": true, "waveform":
// "sine"}, any of them). False with `error` in the command line's words for
// anything wrong: no JSON object, an unknown key, a value of the wrong
// kind, a frequency not understood or out of the range of the settings'
// word (`accumLen`, `freqStep`), an unknown waveform.
bool readChannelChange(const std::string& body, int32_t accumLen, double freqStep, ChannelChange* change,
                       std::string* error);

// The SCPI message that makes the change on `channel` and is answered once
// its frames have gone out ("SOUR1:FREQ 1500;:OUTP1 ON;*OPC?"). A frequency
// for a channel switched on in the same change goes out once, with the
// switching on; `channelOn` is whether the channel is on now.
std::string channelChangeMessage(const ChannelChange& change, int channel, bool channelOn);
