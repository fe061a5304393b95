#pragma once
// The generator behind the SCPI server: the two channels' state, shared by
// every client; its frequency range and tuning words from the settings; and
// the frames it is sent.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dialects/generator_identity.h"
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
  // What the generator was really given: the frequency of the last frame
  // that went out whole, and the frame that switches the channel on while
  // it is under way (0: none). A channel is on once that frame went out whole.
  double sentFreq;
  uint64_t switchingOn;
};

// A frame queued by the server, until it has ended.
struct ScpiFrameUnderWay {
  uint64_t ticket;
  int channel;
  double hz;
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
  // A server that does not wait for its frames: queueFrame puts one in line
  // and gives its ticket (generatorFrameEnded tells how it went), and
  // awaitFrames is *OPC?'s, *OPC's and *WAI's "wait for every frame asked
  // for". nullptr: sendFrame returns once the frame has left.
  uint64_t (*queueFrame)(void* context, int channel, int64_t tuningWord);
  void (*awaitFrames)(void* context);
  std::vector<ScpiFrameUnderWay> underWay;
  std::string lanModel;  // the model the LAN generators' command set answers as
  GeneratorIdentity identity = wavedeskIdentity(kNoSerial);  // what *IDN? answers
};

// The channels a header's number names: 1 and 2.
constexpr int kGeneratorChannels = 2;

// The *RST state: both channels off, frequencies and shapes from the
// settings, the asked-for levels those of the LAN generators' reset (4 V,
// 0 V, 0 degrees, high impedance). Sends nothing.
void resetScpiInstrument(ScpiInstrument* instrument);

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
// not leave the driver whole. A queued frame counts once it has ended.
ScpiError sendGeneratorFrequency(ScpiInstrument* instrument, int channel, double hz);

// Switches the channel on: sends its frequency, and the channel is on once
// that frame went out whole (a failed one leaves it off).
ScpiError switchGeneratorOn(ScpiInstrument* instrument, int channel);

// Whether a frequency asked for goes to the generator now: the channel is on,
// or its switching on is under way.
bool generatorChannelSends(const ScpiChannel& channel);

// The frequency FREQuency? answers: for a channel that is on, the last one
// that went out whole (the generator's), never one still under way or
// failed; for one that is off, the one it gets when switched on.
double generatorChannelFrequency(const ScpiInstrument& instrument, int channel);

// A queued frame has ended: whole, it is what the generator has (and a
// channel it switched on is on); else nothing changes but that a switching
// on is no longer under way.
void generatorFrameEnded(ScpiInstrument* instrument, uint64_t ticket, bool whole);
// Passes the line to instrument->say, if the server gave one.
void sayToUser(const ScpiInstrument& instrument, const std::string& line);
