#include "tools/send/frame_sending.h"

#include "base/app_state.h"
#include "link/serial_link.h"
#include "tools/send/frame_report.h"
#include "tools/send/sweep_clock.h"

SendOutcome sendCommandFrame(PortHandle port, const CommandFrame& frame, int32_t BaudRate) {
  SendOutcome outcome{true, false};
  for (uint8_t byte : frame) {
    if (!portWriteByte(port, byte)) outcome.written = false;
  }
  // The same bound as the panel's send; the clock wraps, so compare differences.
  const uint32_t start = monotonicMillis();
  const uint32_t bound = drainDeadlineMillis(BaudRate);
  for (;;) {
    if (portOutputQueueCount(port) <= 0) {
      outcome.drained = true;
      break;
    }
    if (static_cast<uint32_t>(monotonicMillis() - start) >= bound) break;
  }
  return outcome;
}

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
    SendOutcome outcome{true, true};
    if (!dryRun) outcome = sendCommandFrame(port, report.frame, appState.BaudRate);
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
