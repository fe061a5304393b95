#pragma once
// Putting frames on the open line: one for set, a timed series for sweep.
#include <cstdint>
#include <string>

#include "link/command_frame.h"
#include "link/serial_port.h"
#include "link/serial_link.h"
#include "tools/send/sweep_plan.h"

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
