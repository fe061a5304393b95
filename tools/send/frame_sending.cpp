/*
 * Sends a plan's frames one after another and reports each as it goes. runSweep waits for a
 * frame's due time, builds and writes it, prints its line, and may then run a command before the
 * next. The first stop, line failure, closed output or failed command ends the loop and sets the
 * result. Step and baud rate come from the shared appState, which must be set up beforehand.
 */
#include "tools/send/frame_sending.h"

#include "base/app_state.h"
#include "link/serial_link.h"
#include "tools/common/sweep_clock.h"

std::string lineTrouble(const FrameOutcome& outcome, int32_t BaudRate) {
  return frameTrouble(outcome, BaudRate) + "; " + kCutFrameNote;
}

SweepResult runSweep(const SweepRun& run) {
  const bool dryRun = run.port == kNoPort;
  const uint64_t start = dryRun ? 0 : clockMicros();
  // Frames are due at anchor + (k - anchorFrame) * dwell; a command run
  // after a frame moves the anchor to the moment it ended.
  uint64_t anchor = start;
  uint64_t anchorFrame = 0;
  SweepResult result{SweepEnd::Done, 0, std::string()};
  for (uint64_t k = 0; k < run.plan->count; ++k) {
    // Counted from the anchor and not from the previous frame, so small delays do not add up: at a
    // dwell of 20 ms, the third frame after the anchor is due 60 ms after it.
    const uint64_t due = frameDueMicros(anchor, k - anchorFrame, run.dwellMillis);
    if (stopRequested() || (!dryRun && !waitUntilMicros(due))) {
      result.end = SweepEnd::Stopped;
      break;
    }
    FrameReport report = reportFrame(run.channel, sweepPoint(*run.plan, k), appState.FreqStep);
    report.inSweep = run.numbered;
    report.number = k;
    report.timeMillis = static_cast<double>((dryRun ? due : clockMicros()) - start) / 1000.0;
    FrameOutcome outcome{true, true};
    if (!dryRun) outcome = writeFrame(run.port, report.frame, appState.BaudRate);
    const bool whole = outcome.written && outcome.drained;
    // Taken before printing, so slow output does not lengthen the dwell.
    const uint64_t left = dryRun ? due : clockMicros();
    report.sent = !dryRun && whole;
    if (!whole) report.error = lineTrouble(outcome, appState.BaudRate);
    const bool printed = run.emit(run.json ? formatFrameJson(report) : formatFrameText(report));
    if (!whole) {
      result.end = SweepEnd::LineFailed;
      result.error = report.error;
      break;
    }
    // Counted before the output is checked, because the frame has left even if its line could not
    // be printed.
    ++result.frames;
    if (!printed) {
      result.end = SweepEnd::OutputClosed;
      break;
    }
    if (run.afterFrame != nullptr && !run.command.empty() && !dryRun) {
      // Widened to 64 bits first; in 32 bits the product would wrap for dwells above 4294967 ms.
      // This wait also follows the last frame.
      if (!waitUntilMicros(left + uint64_t{run.dwellMillis} * 1000)) {
        result.end = SweepEnd::Stopped;
        break;
      }
      std::string why;
      if (!run.afterFrame(run.command, report, &why)) {
        // A command may fail because the stop reached it as well, so a requested stop takes
        // precedence over its failure.
        result.end = stopRequested() ? SweepEnd::Stopped : SweepEnd::AfterFrameFailed;
        result.error = why;
        break;
      }
      anchor = clockMicros();
      // Makes the next frame's distance from the anchor 0, so it is due at once; its dwell has
      // already been waited out.
      anchorFrame = k + 1;
    }
  }
  return result;
}
