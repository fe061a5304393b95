// wavedesk-send: sends the generator the panel's command frames from a
// script: one frequency, a timed sweep, or a list.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/serial_port.h"
#include "link/tuning_word.h"
#include "settings/panel_home.h"
#include "tools/common/named_files.h"
#include "tools/common/printed_text.h"
#include "tools/send/console_alone_note.h"
#include "tools/send/device_path.h"
#include "tools/send/file_trouble.h"
#include "tools/send/frame_report.h"
#include "tools/send/frame_sending.h"
#include "tools/dialects/frequency_check.h"
#include "tools/send/frequency_list.h"
#include "tools/common/frequency_text.h"
#include "tools/send/port_description.h"
#include "tools/send/response_command.h"
#include "tools/send/send_options.h"
#include "tools/send/send_usage.h"
#include "tools/send/sender_environment.h"
#include "tools/discovery/dns_sd_services.h"
#include "tools/discovery/machine_identity.h"
#include "tools/discovery/serial_number.h"
#include "tools/serve/serve_loop.h"
#include "tools/send/settings_reading.h"
#include "tools/common/sweep_clock.h"
#include "tools/send/sweep_plan.h"
#include "tools/send/user_command.h"
#include "wavedesk_version.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSignalBase = 128;  // as a shell reports a program ended by a signal

// False when standard output takes no more (a reader that went away).
// Flushed at once: a script reading the pipe sees each frame as it goes out.
bool printLine(const std::string& line) { return printText(stdout, line + "\n"); }

void note(const std::string& message) { printText(stderr, "wavedesk-send: " + message + "\n"); }

int fail(int code, const std::string& message) {
  note(message);
  return code;
}

// Which settings file was read: always when it is not the one in this
// folder or the one named, so that the panel's own file is never a surprise;
// with --verbose in every case, and why.
void noteSettings(const SendOptions& options, SettingsSource source, const std::string& panelHome) {
  const std::string here = options.ini;
  switch (source) {
    case SettingsSource::PanelHome:
      note("settings from " + options.settingsFile + (options.verbose ? ", the panel's (no " + here + " here)" : ""));
      return;
    case SettingsSource::Named:
    case SettingsSource::ThisFolder:
      if (options.verbose) note("settings from " + options.settingsFile);
      return;
    case SettingsSource::Defaults:
      if (!options.verbose) return;
      note("no " + here + " here" + (panelHome.empty() ? " and no panel's place to look in" : " nor at " + panelHome) +
           "; using the panel's defaults");
      return;
  }
}

// --exec: the user's command with the frame in its environment.
bool runCommandAfterFrame(const std::string& command, const FrameReport& frame, std::string* why) {
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"WAVEDESK_CH", std::to_string(frame.channel)},
      {"WAVEDESK_N", std::to_string(frame.number)},
      {"WAVEDESK_REQ_HZ", frequencyText(frame.req)},
      {"WAVEDESK_OUT_HZ", outFrequencyText(frame)},
      {"WAVEDESK_WORD", std::to_string(tuningWordOf(frame.frame))},
  };
  int code = 0;
  std::string trouble;
  if (!runUserCommand(command, environment, &code, &trouble)) {
    *why = "--exec command: " + trouble;
    return false;
  }
  if (code == 0) return true;
  *why = "--exec command ended with exit code " + std::to_string(code);
  return false;
}

// What the settings allow: a usable step (exit 1 otherwise, before any port
// is opened), and a note for an AccumLen the panel takes as 32.
bool settingsGiveAStep(const SendOptions& options) {
  const std::string reason = unusableStepReason(appState.GenFreq, appState.Cycle, appState.AccumLen);
  if (!reason.empty()) {
    const std::string where = options.settingsFile.empty() ? "the panel's defaults" : options.settingsFile;
    fail(kExitFailed, reason + " in " + where + "; nothing is sent");
    return false;
  }
  const std::string accumLen = accumLenNote(appState.AccumLen);
  if (!accumLen.empty()) note(accumLen);
  return true;
}

// No frame to a port nobody named: the panel's default, COM1, is some other
// device on many machines. False once that is said (bad input, exit 2), after
// every other check of the input.
bool portIsNamed(const SendOptions& options) {
  if (options.portSource != PortSource::Settings || options.settingsNamePort) return true;
  fail(kExitBadInput, unnamedPortText(options.settingsFile, panelSettingsPath()));
  return false;
}

// Opens the port the options name, keeping its line settings in `found`, and
// gives the device it became. False once the failure is said.
bool openNamedPort(const SendOptions& options, LineSettings* found, std::string* device) {
  const std::string path = devicePathOf(options);
  *device = portDeviceName(path.c_str());
  // What is held of a longer name is another name: it is never opened.
  if (options.port.empty() && serialPortNameTooLong()) {
    fail(kExitFailed, "no access to " + portDescription(options, std::string()) + ": longer than " +
                          std::to_string(kPortNameMaxLength) + " characters, the name of no port");
    return false;
  }
  if (!openSerialLinkKeeping(path, found)) {
    fail(kExitFailed, portRefusal(portDescription(options, *device)));
    return false;
  }
  return true;
}

bool inRange(const std::string& name, double hz, std::string* error) {
  return checkFrequencyInRange(name, hz, appState.AccumLen, appState.FreqStep, error);
}

// Every frequency the command will send, checked against the settings. False
// with the message of bad input.
bool planFrames(const SendOptions& options, SweepPlan* plan, std::string* error) {
  switch (options.command) {
    case SendCommand::Set:
      if (!inRange("FREQ", options.freq, error)) return false;
      planList({options.freq}, plan);
      return true;
    case SendCommand::Sweep:
      // Every point lies from START to STOP.
      if (!inRange("START", options.start, error) || !inRange("STOP", options.stop, error)) return false;
      return options.perDecade != 0 ? planLogSweep(options.start, options.stop, options.perDecade, plan, error)
                                    : planLinearSweep(options.start, options.stop, options.step, plan, error);
    case SendCommand::List: {
      const bool fromStdin = options.listFile.empty();
      const std::string name = fromStdin ? "standard input" : options.listFile;
      std::FILE* in = fromStdin ? stdin : openNamedFile(options.listFile, "rb");
      if (in == nullptr) {
        *error = "cannot read " + name + ": " + fileTrouble(options.listFile);
        return false;
      }
      std::vector<double> frequencies;
      std::vector<uint64_t> lines;
      const bool read = readFrequencyList(in, name, &frequencies, &lines, error);
      if (!fromStdin) std::fclose(in);
      if (!read) return false;
      for (std::size_t i = 0; i < frequencies.size(); ++i) {
        if (!inRange("line " + std::to_string(lines[i]) + " of " + name + ":", frequencies[i], error)) return false;
      }
      planList(frequencies, plan);
      return true;
    }
    case SendCommand::Serve:
    case SendCommand::Response:
    case SendCommand::None: break;
  }
  *error = "no command";
  return false;
}

const char* endName(SweepEnd end) {
  switch (end) {
    case SweepEnd::Done: return "done";
    case SweepEnd::Stopped: return "stopped";
    case SweepEnd::LineFailed: return "line_failed";
    case SweepEnd::OutputClosed: return "output_closed";
    case SweepEnd::AfterFrameFailed: return "exec_failed";
  }
  return "";
}

int run(const SendOptions& options) {
  if (!settingsGiveAStep(options)) return kExitFailed;
  SweepPlan plan;
  std::string error;
  if (!planFrames(options, &plan, &error)) {
    // Ctrl+C while a list was read from a terminal or a pipe.
    if (stopRequested()) return fail(kExitSignalBase + stopSignalNumber(), "stopped before the first frame");
    return fail(kExitBadInput, error + "; nothing is sent");
  }
  const bool timed = options.command != SendCommand::Set;
  if (timed && !dwellFitsLine(options.dwellMillis, appState.BaudRate, &error)) return fail(kExitBadInput, error);
  double firstAlias = 0;
  const uint64_t aliases = pointsAbove(plan, aliasFrequency(appState.GenFreq, appState.Cycle), &firstAlias);
  if (aliases != 0) note(aliasWarning(firstAlias, aliases, appState.GenFreq, appState.Cycle));

  PortHandle port = kNoPort;
  LineSettings found{};
  if (!options.dryRun) {
    if (!portIsNamed(options)) return kExitBadInput;
    std::string device;
    if (!openNamedPort(options, &found, &device)) return kExitFailed;
    port = appState.SerialLink;
    if (options.json) {
      printLine(formatOpenedJson(device, portName(options), appState.BaudRate));
    } else {
      note("opened " + portDescription(options, device) + " at " + std::to_string(appState.BaudRate) + " baud");
    }
  }

  SweepRun sweep{&plan, options.channel, timed ? options.dwellMillis : 0, port, options.json, timed, printLine,
                 options.exec, runCommandAfterFrame};
  const SweepResult result = runSweep(sweep);
  if (port != kNoPort) closeSerialLinkRestoring(found);

  int code = kExitFailed;
  std::string message;
  const std::string count = std::to_string(result.frames) + " of " + std::to_string(plan.count) + " frames";
  switch (result.end) {
    case SweepEnd::Done: code = kExitDone; break;
    case SweepEnd::Stopped:
      code = kExitSignalBase + stopSignalNumber();
      message = timed ? "stopped after " + count : "stopped before the frame was sent";
      break;
    case SweepEnd::LineFailed:
      message = timed ? "stopped after " + count + ": the next frame failed: " + result.error : result.error;
      break;
    case SweepEnd::OutputClosed: message = "standard output is closed: stopped after " + count; break;
    case SweepEnd::AfterFrameFailed: message = "stopped after " + count + ": " + result.error; break;
  }
  if (options.json && result.end != SweepEnd::OutputClosed)
    printLine(formatEndJson(endName(result.end), result.frames, plan.count, code, message));
  if (!message.empty()) note(message);
  return code;
}

// serve: the port opened once, as for the other commands, then the server
// until a stop is asked for (which ends it with 0); its saved set-ups in the
// settings' folder.
int serve(const SendOptions& options, const SenderSettings& settings, const std::string& panelHome) {
  if (!settingsGiveAStep(options)) return kExitFailed;
  IdleRule idle = kDefaultIdleRule;
  std::string error;
  if (!readIdleRule(environmentText(kIdleVariable), environmentText(kPieceVariable), &idle, &error))
    return fail(kExitBadInput, error);
  if (!portIsNamed(options)) return kExitBadInput;
  LineSettings found{};
  std::string device;
  if (!openNamedPort(options, &found, &device)) return kExitFailed;
  note("opened " + portDescription(options, device) + " at " + std::to_string(appState.BaudRate) + " baud");
  std::string serialNote;
  const std::string serial = instrumentSerial(options.serial, portName(options), readMachineIdentity, &serialNote);
  if (!serialNote.empty()) note(serialNote);
  ServeRequest request;
  request.host = options.listenHost;
  request.listeners = options.listeners;
  request.corePortBase = options.corePortBase;
  request.verbose = options.verbose;
  request.lanModel = options.idnModel;
  request.idle = idle;
  request.identity = wavedeskIdentity(serial);
  request.mdns = !options.noMdns;
  request.mdnsName = options.mdnsName.empty() ? defaultInstanceName(request.identity) : options.mdnsName;
  request.settingsFolderKnown = settingsFolder(settings, panelHome, &request.settingsFolder);
  const int code = runServe(request);
  closeSerialLinkRestoring(found);
  return code;
}

// response: the points checked, the port opened as for the other commands,
// then the sweep with the scope.
int response(const SendOptions& options) {
  if (!settingsGiveAStep(options)) return kExitFailed;
  ResponsePlan plan;
  std::string error;
  if (!planResponse(options.response, &plan, &error)) return fail(kExitBadInput, error + "; nothing is sent");
  if (!portIsNamed(options)) return kExitBadInput;
  LineSettings found{};
  std::string device;
  if (!openNamedPort(options, &found, &device)) return kExitFailed;
  note("opened " + portDescription(options, device) + " at " + std::to_string(appState.BaudRate) + " baud");
  const int code = runResponse(options.response, plan, options.json);
  closeSerialLinkRestoring(found);
  return code;
}

// Until Enter is pressed, or the input ends.
void waitForEnter() {
  int c = 0;
  while ((c = std::getc(stdin)) != EOF && c != '\n') {
  }
}

HelpPage helpPageOf(SendCommand command) {
  switch (command) {
    case SendCommand::Set: return HelpPage::Set;
    case SendCommand::Sweep: return HelpPage::Sweep;
    case SendCommand::List: return HelpPage::List;
    case SendCommand::Serve: return HelpPage::Serve;
    case SendCommand::Response: return HelpPage::Response;
    case SendCommand::None: break;
  }
  return HelpPage::Main;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = programArguments(argc, argv);
  std::string folder;
  // A double-click in Explorer: the console closes when the program ends,
  // so it says what it is and waits for the reader.
  if (words.size() == 1 && startedOnAConsoleOfItsOwn(&folder)) {
    printText(stdout, consoleAloneNote(folder));
    waitForEnter();
    return kExitDone;
  }
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  SendOptions options;
  std::string error;
  if (!parseSendOptions(static_cast<int>(arguments.size()), arguments.data(), &options, &error)) {
    printText(stderr, "wavedesk-send: " + error + "\nTry 'wavedesk-send --help'.\n");
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(sendUsageText(helpPageOf(options.command)).c_str(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::fputs("wavedesk-send " WAVEDESK_VERSION_TEXT "\n", stdout);
    return kExitDone;
  }
  watchForStopRequest();
  takePortFromEnvironment(environmentText(kPortVariable), &options);

  const std::string panelHome = panelSettingsPath();
  const SenderSettings settings = readSenderSettings(options.iniGiven ? options.ini : "", options.ini, panelHome);
  if (!settings.read)
    return fail(kExitFailed, "cannot read the settings file " + settings.path + ": " + settings.reason);
  options.settingsFile = settings.path;
  options.settingsNamePort = settings.portNamed;
  noteSettings(options, settings.source, panelHome);
  if (options.baud != 0) appState.BaudRate = options.baud;
  if (options.command == SendCommand::Response) return response(options);
  return options.command == SendCommand::Serve ? serve(options, settings, panelHome) : run(options);
}
