#include "tools/send/send_options.h"

#include <vector>

#include "tools/common/option_argument.h"
#include "tools/serve/core_port_pool.h"
#include "tools/common/frequency_text.h"
#include "tools/send/serve_address.h"

namespace {

// The options that take no value: the field each sets.
bool* flagOf(const std::string& name, SendOptions* options) {
  if (name == "--dry-run") return &options->dryRun;
  if (name == "--json") return &options->json;
  if (name == "--verbose") return &options->verbose;
  if (name == "--version") return &options->version;
  return nullptr;
}

// A model name as IDN-SGLT-PRI? may answer it: letters, digits, "-" and
// "_", at most 32 of them.
bool sdgModelText(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!fits) return false;
  }
  return true;
}

bool channelArgument(const std::string& text, int* channel, std::string* error) {
  if (text == "1" || text == "2") {
    *channel = text[0] - '0';
    return true;
  }
  *error = "unknown channel '" + text + "': the generator has channels 1 and 2";
  return false;
}

}  // namespace

bool parseSendOptions(int argc, const char* const* argv, SendOptions* options, std::string* error) {
  *options = SendOptions{};
  std::vector<std::string> words;
  bool dwellGiven = false;
  bool serveOptionGiven = false;
  bool portmapperPortGiven = false;
  bool corePortsGiven = false;
  std::string listen = kDefaultListen;
  bool execGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only "--name" is an option, so that "-1000" stays a frequency.
    if (arg == "response" && words.empty() && !optionsEnded) {
      options->command = SendCommand::Response;
      if (dwellGiven || execGiven || options->perDecade != 0 || options->dryRun || serveOptionGiven) {
        *error = "--dwell, --exec, --log, --dry-run, --listen and --vxi11 do not go before response";
        return false;
      }
      const bool parsed = parseResponseOptions(argc, argv, i + 1, &options->response, &options->json, error);
      options->help = options->help || options->response.help;
      return parsed;
    }
    if (optionsEnded || arg.compare(0, 2, "--") != 0) {
      if (arg == "-h") {
        options->help = true;
        continue;
      }
      if (arg == "-v" && !optionsEnded) {
        options->verbose = true;
        continue;
      }
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    OptionArgument option(argc, argv, &i, error);
    const std::string& value = option.value();
    arg = option.name();
    uint64_t number = 0;
    if (arg == "--help") {
      options->help = true;
    } else if (bool* flag = flagOf(arg, options)) {
      if (option.hasInlineValue()) return option.bad("takes no value");
      *flag = true;
    } else if (arg == "--ini") {
      if (!option.takeValue()) return false;
      if (value.empty()) return option.bad("expected a file name");
      options->ini = value;
      options->iniGiven = true;
    } else if (arg == "--port") {
      if (!option.takeValue()) return false;
      if (value.empty()) return option.bad("expected a device");
      options->port = value;
      options->portSource = PortSource::Option;
    } else if (arg == "--baud") {
      if (!option.takeValue()) return false;
      if (!wholeNumber(value, 1, 0x7FFFFFFF, &number)) return option.bad("expected a line speed such as 9600");
      options->baud = static_cast<int32_t>(number);
    } else if (arg == "--dwell") {
      if (!option.takeValue()) return false;
      if (!wholeNumber(value, 1, 86400000, &number)) return option.bad("expected milliseconds, at least 1");
      options->dwellMillis = static_cast<uint32_t>(number);
      dwellGiven = true;
    } else if (arg == "--exec") {
      if (!option.takeValue()) return false;
      if (value.empty()) return option.bad("expected a command");
      options->exec = value;
      execGiven = true;
    } else if (arg == "--log") {
      if (!option.takeValue()) return false;
      if (!wholeNumber(value, 1, 1000, &number)) return option.bad("expected points per decade, 1 to 1000");
      options->perDecade = static_cast<uint32_t>(number);
    } else if (arg == "--listen") {
      if (!option.takeValue()) return false;
      listen = value;
      serveOptionGiven = true;
    } else if (arg == "--vxi11") {
      if (option.hasInlineValue()) return option.bad("takes no value");
      options->vxi11 = serveOptionGiven = true;
    } else if (arg == "--portmapper-port") {
      if (!option.takeValue()) return false;
      if (!wholeNumber(value, 1, 65535, &number)) return option.bad("expected a port, 1 to 65535");
      options->portmapperPort = static_cast<uint16_t>(number);
      portmapperPortGiven = serveOptionGiven = true;
    } else if (arg == "--core-ports") {
      if (!option.takeValue()) return false;
      if (!wholeNumber(value, 1, 65535 - (kCorePoolPorts - 1), &number))
        return option.bad(("expected the first of " + std::to_string(kCorePoolPorts) + " ports, 1 to " +
                          std::to_string(65535 - (kCorePoolPorts - 1))).c_str());
      options->corePortBase = static_cast<uint16_t>(number);
      corePortsGiven = serveOptionGiven = true;
    } else if (arg == "--idn-model") {
      if (!option.takeValue()) return false;
      if (!sdgModelText(value)) return option.bad("expected a model name: up to 32 letters, digits, - and _");
      options->idnModel = value;
      serveOptionGiven = true;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (options->help || options->version) return true;

  if (!words.empty() && words[0] == "serve") {
    options->command = SendCommand::Serve;
    if (words.size() != 1) {
      *error = "serve takes no arguments: serve [--listen ADDR:PORT] [--vxi11 [--portmapper-port N] [--core-ports BASE]]";
      return false;
    }
    if (dwellGiven || execGiven || options->perDecade != 0 || options->dryRun || options->json) {
      *error = "--dwell, --exec, --log, --dry-run and --json do not go with serve";
      return false;
    }
    if ((portmapperPortGiven || corePortsGiven) && !options->vxi11) {
      *error = std::string(portmapperPortGiven ? "--portmapper-port" : "--core-ports") + " goes with --vxi11";
      return false;
    }
    std::string listenError;
    if (!splitListenAddress(listen, &options->listenHost, &options->listenPort, &listenError)) {
      *error = "--listen: " + listenError;
      return false;
    }
    return true;
  }
  if (serveOptionGiven) {
    *error = "--listen, --vxi11, --portmapper-port, --core-ports and --idn-model belong to serve";
    return false;
  }

  if (words.empty()) {
    *error = "give a command: set CH FREQ, sweep CH START STOP STEP --dwell MS, list CH [FILE] --dwell MS, or serve";
    return false;
  }
  const std::string& command = words[0];
  if (command == "set") {
    options->command = SendCommand::Set;
    if (words.size() != 3) {
      *error = "set takes a channel and a frequency: set CH FREQ";
      return false;
    }
    if (dwellGiven || options->perDecade != 0 || execGiven) {
      *error = "--dwell, --log and --exec belong to sweep and list";
      return false;
    }
    return channelArgument(words[1], &options->channel, error) &&
           frequencyArgument("FREQ", words[2], &options->freq, error);
  }
  if (command == "sweep") {
    options->command = SendCommand::Sweep;
    const std::size_t wanted = options->perDecade != 0 ? 4 : 5;
    if (words.size() != wanted) {
      *error = options->perDecade != 0 ? "sweep with --log takes CH START STOP (no STEP)"
                                       : "sweep takes CH START STOP STEP (or CH START STOP with --log N)";
      return false;
    }
    if (!channelArgument(words[1], &options->channel, error) ||
        !frequencyArgument("START", words[2], &options->start, error) ||
        !frequencyArgument("STOP", words[3], &options->stop, error) ||
        (wanted == 5 && !frequencyArgument("STEP", words[4], &options->step, error))) {
      return false;
    }
    if (!dwellGiven) {
      *error = "sweep needs --dwell MS, the time between two frames";
      return false;
    }
    return true;
  }
  if (command == "list") {
    options->command = SendCommand::List;
    if (words.size() < 2 || words.size() > 3) {
      *error = "list takes a channel and at most one file: list CH [FILE]";
      return false;
    }
    if (options->perDecade != 0) {
      *error = "--log belongs to sweep";
      return false;
    }
    if (words.size() == 3 && words[2] != "-") options->listFile = words[2];
    if (words.size() == 3 && words[2].empty()) {
      *error = "FILE is empty: give a file name, or none (or -) for standard input";
      return false;
    }
    if (!channelArgument(words[1], &options->channel, error)) return false;
    if (!dwellGiven) {
      *error = "list needs --dwell MS, the time between two frames";
      return false;
    }
    return true;
  }
  *error = "unknown command '" + command + "': give set, sweep, list or serve";
  return false;
}

void takePortFromEnvironment(const std::string& value, SendOptions* options) {
  if (!options->port.empty() || value.empty()) return;
  options->port = value;
  options->portSource = PortSource::Environment;
}
