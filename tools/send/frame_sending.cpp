#include "tools/send/frame_sending.h"

#include "base/app_state.h"
#include "link/serial_link.h"
#include "tools/send/frame_report.h"
#include "tools/send/sweep_clock.h"

SweepResult runSweep(const SweepPlan& plan, int channel, uint32_t dwellMillis, PortHandle port, bool json,
                     void (*emit)(const std::string& line)) {
  const bool dryRun = port == kNoPort;
  const uint64_t start = dryRun ? 0 : clockMicros();
  SweepResult result{SweepEnd::Done, 0};
  for (uint64_t k = 0; k < plan.count; ++k) {
    const uint64_t due = frameDueMicros(start, k, dwellMillis);
    if (stopRequested() || (!dryRun && !waitUntilMicros(due))) {
      result.end = SweepEnd::Stopped;
      break;
    }
    FrameReport report = reportFrame(channel, sweepPoint(plan, k), appState.FreqStep);
    report.inSweep = true;
    report.number = k;
    report.timeMillis = static_cast<double>((dryRun ? due : clockMicros()) - start) / 1000.0;
    FrameOutcome outcome{true, true};
    if (!dryRun) outcome = writeFrame(port, report.frame, appState.BaudRate);
    report.sent = !dryRun;
    emit(json ? formatFrameJson(report) : formatFrameText(report));
    ++result.frames;
    if (!outcome.written || !outcome.drained) {
      result.end = SweepEnd::LineFailed;
      break;
    }
  }
  return result;
}
