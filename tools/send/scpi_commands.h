#pragma once
// The instrument behind the SCPI server: the two channels' state, shared by
// every client, and the commands that read and change it.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/send/scpi_status.h"

struct ScpiChannel {
  bool on;
  double freq;    // hertz, as asked for; the generator gets its tuning word
  int32_t shape;  // 1 sine, 2 triangle, 3 ramp, 4 square (remembered, never sent)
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
  void* context;
};

// The *RST state: both channels off, frequencies and shapes from the
// settings. Sends nothing.
void resetScpiInstrument(ScpiInstrument* instrument);

// "wavedesk,wavedesk-send,0,VERSION", the *IDN? answer.
std::string scpiIdentity();

// Runs one program message from `client`. Answers of its queries go to
// `reply`, joined by ";" and ended by LF (nothing when it asks nothing);
// errors go to the client's queue. `answerWaiting` says whether an earlier
// answer is still unread (the MAV bit of *STB?).
void runScpiMessage(ScpiInstrument* instrument, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply);
