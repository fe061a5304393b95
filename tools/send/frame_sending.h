#pragma once
// Putting frames on the open line: one for set, a timed series for sweep and
// list.
#include <cstdint>
#include <string>

#include "link/command_frame.h"
#include "link/serial_port.h"
#include "link/serial_link.h"
#include "tools/send/frame_report.h"
#include "tools/send/sweep_plan.h"

enum class SweepEnd {
  Done,
  Stopped,         // a stop was asked for (Ctrl+C, SIGTERM, SIGHUP)
  LineFailed,      // a frame did not get out whole and in time
  OutputClosed,    // standard output took no more
  AfterFrameFailed,  // the command run after a frame failed
};

struct SweepResult {
  SweepEnd end;
  uint64_t frames;    // frames sent whole (or, for a dry run, printed)
  std::string error;  // for LineFailed and AfterFrameFailed
};

struct SweepRun {
  const SweepPlan* plan;
  int channel;
  uint32_t dwellMillis;   // 0 for set
  PortHandle port;        // kNoPort: a dry run
  bool json;
  bool numbered;          // sweep and list lines carry n= and t=
  // Prints one line; false when the output takes no more.
  bool (*emit)(const std::string& line);
  // Run with `command` after each frame once the dwell has passed (nullptr
  // or an empty command: nothing). False, with `why`, stops the sweep.
  std::string command;
  bool (*afterFrame)(const std::string& command, const FrameReport& frame, std::string* why);
};

// Runs the plan: without afterFrame, frame k goes out when frameDueMicros
// says; with it, each frame goes out as soon as the one before has had its
// dwell and afterFrame has returned. `emit` gets each frame's line once the
// frame has left, or failed. Stops after a whole frame when a stop is asked
// for; at the first frame that could not be written or did not drain (its
// line says so); when the output is closed; and when afterFrame fails. With
// `port` kNoPort (a dry run) nothing waits, afterFrame is not run and the
// times are the planned ones.
SweepResult runSweep(const SweepRun& run);

// What went wrong with a frame, with the system's reason where it gave one,
// and what the generator may have made of it (kCutFrameNote).
std::string lineTrouble(const FrameOutcome& outcome, int32_t BaudRate);
