#pragma once
// What the sender prints: one line per frame, and for scripts one JSON object
// per frame, with a record of the opened port before them and one of the
// end after them.
#include <cstdint>
#include <string>

#include "link/command_frame.h"

struct FrameReport {
  int channel;
  double req;            // the frequency asked for, in hertz
  CommandFrame frame;    // the bytes, in the order sent
  double freqStep;       // hertz per tuning-word unit of the settings
  bool inSweep;          // sweep and list frames carry their number and time
  uint64_t number;       // 0 for the first frame of a sweep
  double timeMillis;     // since the sweep began
  bool sent;             // the frame left whole; false for --dry-run and a failed frame
  std::string error;     // why a frame that was to go did not get out whole
};

// The frame for `hz` on `channel` with the settings' step: the word is
// computeTuningWordHz, which for whole hertz is exactly the panel's. `hz`
// must be in range for the settings.
FrameReport reportFrame(int channel, double hz, double freqStep);

// The frequency the frame's word gives, as the lines print it ("1000.000164").
std::string outFrequencyText(const FrameReport& report);

// "ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
// a sweep frame led by "n=3 t=60.012 ms ", a failed one ending in
// " failed: " and the error.
std::string formatFrameText(const FrameReport& report);

// {"n":3,"t_ms":60.012,"ch":1,"req_hz":1000,"word":2147484,
//  "bytes":"03 9C C4 20 00","out_hz":1000.000164,"sent":true}
// ("n" and "t_ms" only in a sweep; "error" after "sent" for a failed frame).
std::string formatFrameJson(const FrameReport& report);

// {"opened":"/dev/ttyS0","port":"COM1","baud":9600}: the device the system
// opened, the name it was opened by, and the line speed.
std::string formatOpenedJson(const std::string& device, const std::string& port, int32_t baud);

// {"end":"done","frames":5,"of":5,"exit":0}, with "error" when there is one:
// the last record of a JSON run.
std::string formatEndJson(const char* end, uint64_t frames, uint64_t of, int exitCode, const std::string& error);

// `text` as a JSON string, quotes included.
std::string jsonString(const std::string& text);
