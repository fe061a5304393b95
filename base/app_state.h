#pragma once
// The program's one global state record. It is zero-filled before start-up
// and lives until the process ends.
#include <cstdint>

#include "base/port_handle.h"

struct ChannelState {
  int32_t Freq;  // hertz, any 32-bit value
  int32_t Form;  // waveform 1 sine, 2 triangle, 3 sawtooth, 4 square (not range-checked)
};

struct AppState {
  char PortName[4];  // exactly four characters, NUL-filled when shorter; no terminator of its own
  int32_t BaudRate;
  int32_t GenFreq;
  int32_t Cycle;
  int32_t AccumLen;
  double FreqStep;  // hertz per tuning-word unit, derived once at start-up
  ChannelState Channel1;
  ChannelState Channel2;
  int64_t TuningWord1;  // last word sent on channel 1
  int64_t TuningWord2;  // last word sent on channel 2
  PortHandle SerialLink;  // kNoPort until the port is open
};

extern AppState appState;

// Zero-fills the state, as at process start. Tests call it between cases.
void resetAppState();
