#pragma once
// The generator behind the SCPI server: the two channels' state, shared by
// every client; its frequency range and tuning words from the settings; and
// the frames it is sent.
#include <cstdint>
#include <string>

#include "tools/scpi/scpi_call.h"
#include "tools/scpi/scpi_status.h"

// What a client may ask of a channel that this board cannot set (its knob
// sets the level): recorded and answered, never sent.
struct ScpiAskedLevels {
  double amplitude;  // volts peak to peak
  double offset;     // volts
  double phase;      // degrees
  double load;       // ohms; 0: high impedance
  bool named;        // amplitude and offset were asked for since *RST
};

// The frequencies a LAN client stepped a channel through since it switched
// it on (a sweep).
struct ScpiSweepTally {
  int points;
  double lowest, highest;  // hertz, as asked for
};

struct ScpiChannel {
  bool on;
  double freq;    // hertz, as asked for; the generator gets its tuning word
  int32_t shape;  // 1 sine, 2 triangle, 3 ramp, 4 square (remembered, never sent)
  ScpiAskedLevels levels;
  ScpiSweepTally sweep;
};

struct ScpiInstrument {
  ScpiChannel channels[2];
  // From the settings, as the sender reads them.
  int32_t AccumLen;
  double FreqStep;
  int32_t resetFreq[2];   // CurFreq1, CurFreq2
  int32_t resetShape[2];  // Form1, Form2
  // The server's hands: put one frame on the line (true when it left the
  // driver whole), and whether the port is open and answers.
  bool (*sendFrame)(void* context, int channel, int64_t tuningWord);
  bool (*portAnswers)(void* context);
  // A line for the server's output (what a command set tells the user);
  // nullptr: none.
  void (*say)(void* context, const std::string& line);
  void* context;
  std::string lanModel;  // the model the LAN generators' command set answers as
};

// The channels a header's number names: 1 and 2.
constexpr int kGeneratorChannels = 2;

// The *RST state: both channels off, frequencies and shapes from the
// settings, the asked-for levels those of the LAN generators' reset (4 V,
// 0 V, 0 degrees, high impedance). Sends nothing.
void resetScpiInstrument(ScpiInstrument* instrument);

// "wavedesk,wavedesk-send,0,VERSION", the *IDN? answer.
std::string scpiIdentity();

// The generator as the required commands see it: *RST, *TST? (the port
// answers), *IDN?, and operations that are complete as soon as they return
// (each frame is written and drained before the next command runs).
ScpiDevice generatorDevice(ScpiInstrument* instrument);

// What the settings allow: the highest frequency a word carries (0 with an
// unusable step), whether one is in range, and the frequency that a word for
// `hz` really gives.
double highestGeneratorFrequency(const ScpiInstrument& instrument);
bool generatorFrequencyInRange(const ScpiInstrument& instrument, double hz);
double generatorOutputFrequency(const ScpiInstrument& instrument, double hz);

// Sends the channel the word for `hz`; kScpiHardwareError when the frame did
// not leave the driver whole.
ScpiError sendGeneratorFrequency(ScpiInstrument* instrument, int channel, double hz);

// Passes the line to instrument->say, if the server gave one.
void sayToUser(const ScpiInstrument& instrument, const std::string& line);
