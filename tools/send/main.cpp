// wavedesk-send: sends the generator the panel's command frames from a
// script: one frequency, or a timed sweep.
#include <cstdio>
#include <string>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "tools/send/device_path.h"
#include "tools/send/frame_report.h"
#include "tools/send/frame_sending.h"
#include "tools/send/send_options.h"
#include "tools/send/settings_reading.h"
#include "tools/send/sweep_clock.h"
#include "tools/send/sweep_plan.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl+C

void printLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // a script reading the pipe sees each frame as it goes out
}

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "wavedesk-send: %s\n", message.c_str());
  return code;
}

std::string portDescription(const SendOptions& options) {
  if (!options.port.empty()) return options.port;
  // A name too long to open shows what is held of it, and that it went on.
  return serialPortName() + (serialPortNameTooLong() ? "..." : "") + " (Port in " + options.ini + ")";
}

bool openPort(const SendOptions& options) {
  return options.port.empty() ? openSerialLink() : openSerialLinkAt(devicePathFor(options.port));
}

std::string lineTrouble(const FrameOutcome& outcome) {
  if (!outcome.written) return "the port did not take every byte of the frame";
  return "the frame did not leave the driver within " + std::to_string(drainDeadlineMillis(appState.BaudRate)) +
         " ms (the line is held or gone)";
}

int runSet(const SendOptions& options) {
  FrameReport report = reportFrame(options.channel, options.freq, appState.FreqStep);
  if (options.dryRun) {
    printLine(options.json ? formatFrameJson(report) : formatFrameText(report));
    return kExitDone;
  }
  if (!openPort(options)) return fail(kExitFailed, "no access to " + portDescription(options));
  if (stopRequested()) {  // Ctrl+C before the frame went out: it does not go
    closeSerialLink();
    return fail(kExitStopped, "stopped before the frame was sent");
  }
  const FrameOutcome outcome = writeFrame(appState.SerialLink, report.frame, appState.BaudRate);
  closeSerialLink();
  report.sent = true;
  printLine(options.json ? formatFrameJson(report) : formatFrameText(report));
  if (!outcome.written || !outcome.drained) return fail(kExitFailed, lineTrouble(outcome));
  return kExitDone;
}

int runSweepCommand(const SendOptions& options) {
  SweepPlan plan;
  std::string error;
  const bool planned = options.perDecade != 0
                           ? planLogSweep(options.start, options.stop, options.perDecade, &plan, &error)
                           : planLinearSweep(options.start, options.stop, options.step, &plan, &error);
  if (!planned || !dwellFitsLine(options.dwellMillis, appState.BaudRate, &error)) return fail(kExitBadInput, error);

  PortHandle port = kNoPort;
  if (!options.dryRun) {
    if (!openPort(options)) return fail(kExitFailed, "no access to " + portDescription(options));
    port = appState.SerialLink;
  }
  const SweepResult result = runSweep(plan, options.channel, options.dwellMillis, port, options.json, printLine);
  closeSerialLink();
  const std::string count = std::to_string(result.frames) + " of " + std::to_string(plan.count) + " frames";
  switch (result.end) {
    case SweepEnd::Done: return kExitDone;
    case SweepEnd::Stopped: return fail(kExitStopped, "stopped after " + count);
    case SweepEnd::LineFailed: break;
  }
  return fail(kExitFailed, "stopped after " + count + ": the last frame did not get out whole and in time");
}

}  // namespace

int main(int argc, char** argv) {
  SendOptions options;
  std::string error;
  if (!parseSendOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "wavedesk-send: %s\nTry 'wavedesk-send --help'.\n", error.c_str());
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(sendUsageText(), stdout);
    return kExitDone;
  }
  watchForStopRequest();

  const SettingsReading settings = readPanelSettings(options.ini, !options.iniGiven);
  if (!settings.read) return fail(kExitFailed, "cannot read the settings file " + options.ini + ": " + settings.reason);
  if (settings.defaultsForMissing)
    std::fprintf(stderr, "wavedesk-send: no %s here; using the panel's defaults\n", options.ini.c_str());
  if (options.baud != 0) appState.BaudRate = options.baud;

  return options.command == SendCommand::Set ? runSet(options) : runSweepCommand(options);
}
