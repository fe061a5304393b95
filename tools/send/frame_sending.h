#pragma once
// Putting frames on the open line: one for set, a timed series for sweep.
#include <cstdint>
#include <string>

#include "link/command_frame.h"
#include "link/serial_port.h"
#include "tools/send/sweep_plan.h"

struct SendOutcome {
  bool written;  // every byte was taken by the driver
  bool drained;  // and the driver's queue emptied within the link's bound
};

// Writes the frame byte by byte as the panel does (all five, whatever the
// result of each) and waits for the driver's output queue to empty, for no
// longer than the link's drain bound at BaudRate.
SendOutcome sendCommandFrame(PortHandle port, const CommandFrame& frame, int32_t BaudRate);

enum class SweepEnd { Done, Stopped, LineFailed };

struct SweepResult {
  SweepEnd end;
  uint64_t frames;  // frames sent (or, for a dry run, printed)
};

// Runs the plan on `channel`: frame k goes out when frameDueMicros says, and
// `emit` gets each frame's line once the frame is on its way. Stops after a
// whole frame when a stop is asked for, and at the first frame that could not
// be written or did not drain. With `port` kNoPort (a dry run) nothing waits
// and the times are the planned ones.
SweepResult runSweep(const SweepPlan& plan, int channel, uint32_t dwellMillis, PortHandle port, bool json,
                     void (*emit)(const std::string& line));
