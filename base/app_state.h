#pragma once
// The program's one global state record. It is zero-filled before start-up
// and lives until the process ends.
#include <cstddef>
#include <cstdint>

#include "base/port_handle.h"

// The longest port name that is opened. The port is opened as "\\.\" followed
// by the name, through the system's 8-bit file functions, which take a path of
// at most 259 characters (MAX_PATH, 260, with its terminating NUL): 4 + 255.
constexpr std::size_t kPortNameMaxLength = 255;

// The port name read from the settings, NUL-filled after its last character.
// A value longer than kPortNameMaxLength keeps its first characters for the
// error message, and `tooLong` says that it went on: no port is opened for it.
struct PortNameText {
  char text[kPortNameMaxLength + 1];
  bool tooLong;
};

struct ChannelState {
  int32_t Freq;  // hertz, any 32-bit value
  int32_t Form;  // waveform 1 sine, 2 triangle, 3 sawtooth, 4 square (not range-checked)
};

struct AppState {
  PortNameText PortName;
  int32_t BaudRate;
  int32_t GenFreq;
  int32_t Cycle;
  int32_t AccumLen;
  double FreqStep;  // hertz per tuning-word unit, derived once at start-up
  ChannelState Channel1;
  ChannelState Channel2;
  int64_t TuningWord1;  // last word sent whole on channel 1
  int64_t TuningWord2;  // last word sent whole on channel 2
  PortHandle SerialLink;  // kNoPort until the port is open
};

extern AppState appState;

// Zero-fills the state, as at process start. Tests call it between cases.
void resetAppState();
