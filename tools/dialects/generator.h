#pragma once
// The generator behind the SCPI server: the two channels' state, shared by
// every client; its frequency range and tuning words from the settings; and
// the frames it is sent.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dialects/channel_run.h"
#include "tools/dialects/sweep_setup.h"
#include "tools/dialects/generator_identity.h"
#include "tools/scpi/scpi_call.h"
#include "tools/scpi/scpi_status.h"

// What a client may ask of a channel that this board cannot set (its knob
// sets the level): recorded and answered, never sent.
struct GeneratorLevels {
  double amplitude;  // volts peak to peak
  double offset;     // volts
  double phase;      // degrees
  double load;       // ohms; 0: high impedance
  bool named;        // amplitude and offset were asked for since *RST
};

// The frequencies a LAN client stepped a channel through since it switched
// it on (a sweep).
struct GeneratorSweepTally {
  int points;
  double lowest, highest;  // hertz, as asked for
};

struct GeneratorChannel {
  bool on;
  double freq;    // hertz, as asked for; the generator gets its tuning word
  int32_t shape;  // 1 sine, 2 triangle, 3 ramp, 4 square (remembered, never sent)
  GeneratorLevels levels;
  GeneratorSweepTally sweep;
  // What the generator was really given: the frequency of the last frame
  // that went out whole, and the frame that switches the channel on while
  // it is under way (0: none). A channel is on once that frame went out whole.
  double sentFreq;
  uint64_t switchingOn;
  SweepSetup setup;  // its sweep, list and trigger settings
  ChannelRun run;    // its sweep or list as it runs
  bool lastFrameFailed;  // the last frame that ended did not go out whole
};

// An error owed to a client outside its commands (a step of the run it
// started that failed), given it before its next message (ScpiClient::id).
struct OwedError {
  uint32_t client;
  ScpiError error;
  std::string detail;
};
constexpr std::size_t kMostOwedErrors = 64;  // past it, the oldest go: a client long gone never takes them

// A frame queued by the server, until it has ended.
struct GeneratorFrameUnderWay {
  uint64_t ticket;
  int channel;
  double hz;
  bool step;       // a step of a sweep or list
  uint32_t owner;  // a step's: the client that started its run
};

struct Generator {
  GeneratorChannel channels[2];
  // From the settings, as the sender reads them.
  int32_t accumLen;
  double freqStep;
  int32_t resetFreq[2];   // CurFreq1, CurFreq2
  int32_t resetShape[2];  // Form1, Form2
  // The server's hands: whether the port is open and answers; a frame put
  // in line (queueFrame gives its ticket, and generatorFrameEnded tells how
  // it went); and *OPC?'s, *OPC's and *WAI's "wait for every frame asked
  // for" (the server holds the client's message until they have ended).
  bool (*portAnswers)(void* context);
  uint64_t (*queueFrame)(void* context, int channel, int64_t tuningWord);
  void (*awaitFrames)(void* context);
  // A line for the server's output (what a command set tells the user);
  // nullptr: none.
  void (*say)(void* context, const std::string& line);
  void* context;
  std::vector<GeneratorFrameUnderWay> underWay;
  std::string lanModel;  // the model the LAN generators' command set answers as
  GeneratorIdentity identity = wavedeskIdentity(kNoSerial);  // what *IDN? answers

  // Sweeps and lists (sweep_runs.h). The line's speed, for the shortest
  // dwell; the clock their steps keep time by (microseconds, never jumping;
  // nullptr: always 0); a step's frame put in line without holding anyone;
  // a frame taken out of line before it is written (false once it is
  // written, or with no hook).
  int32_t baudRate;
  uint64_t (*nowMicros)(void* context);
  uint64_t (*queueStepFrame)(void* context, int channel, int64_t tuningWord);
  bool (*withdrawFrame)(void* context, uint64_t ticket);
  // What clients are owed at their next message (generator_device.h): the
  // errors, and how often each bit of the operation status condition rose
  // (each client latches the bits that rose since it last looked).
  std::vector<OwedError> owed;
  uint32_t operationRises[16];
  uint16_t operationCondition;  // as last seen (sweep_runs.h)
  // The file *SAV and *RCL keep their set-ups in; empty: none (-250).
  std::string setupsPath;
};

// The channels a header's number names: 1 and 2.
constexpr int kGeneratorChannels = 2;

// The *RST state: both channels off, frequencies and shapes from the
// settings, the asked-for levels those of the LAN generators' reset (4 V,
// 0 V, 0 degrees, high impedance), the sweep settings' defaults, nothing
// running. Sends nothing, and stops no run that is under way (*RST does, in
// generator_device.h).
void resetGenerator(Generator* generator);


// What the settings allow: the highest frequency a word carries (0 with an
// unusable step), whether one is in range, and the frequency that a word for
// `hz` really gives.
double highestGeneratorFrequency(const Generator& generator);
bool generatorFrequencyInRange(const Generator& generator, double hz);
double generatorOutputFrequency(const Generator& generator, double hz);

// Puts the channel's frame for `hz` in line; what the generator has changes
// once it has ended whole (generatorFrameEnded).
void sendGeneratorFrequency(Generator* generator, int channel, double hz);

// Puts the channel's step of its run in line (queueStepFrame, which holds
// no client), owed to client `owner` should it fail.
void sendGeneratorStep(Generator* generator, int channel, double hz, uint32_t owner);

// Switches the channel on: sends its frequency, and the channel is on once
// that frame went out whole (a failed one leaves it off).
void switchGeneratorOn(Generator* generator, int channel);

// Whether a frequency asked for goes to the generator now: the channel is on,
// or its switching on is under way.
bool generatorChannelSends(const GeneratorChannel& channel);

// The frequency FREQuency? answers: for a channel that is on, the last one
// that went out whole (the generator's), never one still under way or
// failed; for one that is off, the one it gets when switched on.
double generatorChannelFrequency(const Generator& generator, int channel);

// A queued frame has ended: whole, it is what the generator has (and a
// channel it switched on is on, and a step's frequency is its channel's);
// else nothing changes but that a switching on is no longer under way, and
// a failed step owes its run's starter -240 and marks the run for stopping.
void generatorFrameEnded(Generator* generator, uint64_t ticket, bool whole);
// Passes the line to generator->say, if the server gave one.
void sayToUser(const Generator& generator, const std::string& line);
