#pragma once
// One line of output per frame: as text for people, as JSON for scripts.
#include <cstdint>
#include <string>

#include "link/command_frame.h"

struct FrameReport {
  int channel;
  int32_t freq;          // the frequency asked for, as the panel keeps it
  CommandFrame frame;    // the bytes, in the order sent
  double freqStep;       // hertz per tuning-word unit of the settings
  bool inSweep;          // sweep frames carry their number and time
  uint64_t number;       // 0 for the first frame of a sweep
  double timeMillis;     // since the sweep began
  bool sent;             // false for --dry-run
};

// The frame for `freq` on `channel` with the settings' step, exactly as the
// panel builds it.
FrameReport reportFrame(int channel, int32_t freq, double freqStep);

// "ch=1 freq=1000 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
// a sweep frame led by "n=3 t=60.012 ms ".
std::string formatFrameText(const FrameReport& report);

// {"n":3,"t_ms":60.012,"ch":1,"freq":1000,"word":2147484,
//  "bytes":"03 9C C4 20 00","out_hz":1000.000164,"sent":true}
// ("n" and "t_ms" only in a sweep; "out_hz" null when the step is not finite).
std::string formatFrameJson(const FrameReport& report);
