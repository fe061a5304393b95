/*
 * Turns the command line of wavedesk-send into a SendOptions, or into one line of error text. A
 * single loop over argv sorts options from plain words, storing option values as it meets them and
 * noting in local flags which groups of options were given. Once the loop is done, the first word
 * picks the command, and the flags show which options do not go with it. The word "response"
 * leaves the loop early and hands the remaining arguments to parseResponseOptions.
 * takePortFromEnvironment has to run after parseSendOptions, which starts by resetting the whole
 * struct and would wipe a port stored earlier.
 */
#include "tools/send/send_options.h"

#include <vector>

#include "tools/common/option_argument.h"
#include "tools/discovery/dns_sd_services.h"
#include "tools/discovery/serial_number.h"
#include "tools/serve/core_port_pool.h"
#include "tools/common/frequency_text.h"
#include "tools/send/serve_address.h"

namespace {

// The options that take no value: the field each sets.
bool* flagOf(const std::string& name, SendOptions* options) {
  // Returning the field's address lets one branch of the loop serve all these options; nullptr
  // sends the name on to the branches after it.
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

// Used only to pick the page for "COMMAND --help"; a real run compares words[0] itself, so a new
// command has to be added in both places. "response" is not here because the loop catches it
// before it becomes a word.
SendCommand commandNamed(const std::string& word) {
  if (word == "set") return SendCommand::Set;
  if (word == "sweep") return SendCommand::Sweep;
  if (word == "list") return SendCommand::List;
  if (word == "serve") return SendCommand::Serve;
  return SendCommand::None;
}

// --listen's default: this machine only, at the raw socket's default port.
std::string defaultListenText() {
  // The port comes from the first row of the listener table that takes an address, so the table
  // stays the one place that sets it.
  for (const ServeListener* row = kServeListeners; row != kServeListeners + kServeListenerCount; ++row) {
    if (row->takes == ListenerOption::Address) return std::string(kDefaultListenHost) + ":" + std::to_string(row->defaultPort);
  }
  return kDefaultListenHost;
}

// The listener a --NAME [PORT] option of serve's table turns on, or nullptr.
ListenerAsk* listenerOf(const std::string& name, SendOptions* options) {
  // The pointer returned points into options->listeners, so what the caller writes through it
  // lands in the result.
  for (ListenerAsk& ask : options->listeners) {
    if (ask.listener->takes == ListenerOption::OptionalPort && name == ask.listener->option) return &ask;
  }
  return nullptr;
}

// The listener on unless turned off whose --NAME PORT or --no-NAME this is
// (`off` says which), or nullptr.
ListenerAsk* onUnlessOffOf(const std::string& name, SendOptions* options, bool* off) {
  for (ListenerAsk& ask : options->listeners) {
    // `off` is rewritten for each row compared, so it means something only when a row is returned.
    if (ask.listener->takes != ListenerOption::OnUnlessOff) continue;
    *off = name == ask.listener->offOption;
    if (name == ask.listener->option || *off) return &ask;
  }
  return nullptr;
}

// Its port: NAME=PORT, or the next argument when it is a number; else the
// default.
bool takeListenerPort(OptionArgument& option, int argc, const char* const* argv, int i, ListenerAsk* ask) {
  // The first-character test matters: an empty argument has no non-digit either and would
  // otherwise pass as a number. The value is not checked here, so a following "70000" is still
  // taken as the port and then refused by the range below, while a following "serve" is left to be
  // read as the command.
  const bool numberNext = i + 1 < argc && argv[i + 1][0] != '\0' &&
                          std::string(argv[i + 1]).find_first_not_of("0123456789") == std::string::npos;
  ask->on = true;
  if (!option.hasInlineValue() && !numberNext) return true;
  return option.takeWhole(0, 65535, "expected a port, 0 to 65535 (0: one the system picks)", &ask->port);
}

// The options that belong to serve, for the error of one given elsewhere.
std::string serveOptionNames(const SendOptions& options) {
  // These names are kept by hand, so a new serve option without a row of its own must be added
  // here as well as to the loop. Rows of the Flag kind are not appended below, as --vxi11 is
  // already in this list.
  std::vector<std::string> names = {"--listen", "--vxi11", "--portmapper-port", "--core-ports", "--idn-model",
                                    "--serial", "--mdns-name", "--no-mdns"};
  for (const ListenerAsk& ask : options.listeners) {
    const std::string option = ask.listener->option;
    if (ask.listener->takes == ListenerOption::OptionalPort) names.push_back(option);
    if (ask.listener->takes == ListenerOption::OnUnlessOff) names.insert(names.end(), {option, ask.listener->offOption});
  }
  std::string text;
  // Joins with commas and a final "and": three names a, b, c give "a, b and c".
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

bool channelArgument(const std::string& text, int* channel, std::string* error) {
  // Compares the whole text, so "01" and "+1" are refused and the digit subtraction can give only
  // 1 or 2.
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
  // Kept as text and split only once the command is known to be serve.
  std::string listen = defaultListenText();
  bool execGiven = false;
  bool optionsEnded = false;
  bool off = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only "--name" is an option, so that "-1000" stays a frequency.
    if (arg == "response" && words.empty() && !optionsEnded) {
      options->command = SendCommand::Response;
      // Tested before the check on misplaced options, so that asking for help is not answered with
      // an error about them.
      if (options->help) return true;  // wavedesk-send --help response
      if (dwellGiven || execGiven || options->perDecade != 0 || options->dryRun || serveOptionGiven) {
        *error = "--dwell, --exec, --log, --dry-run, --listen and --vxi11 do not go before response";
        return false;
      }
      // Parsing starts after the word itself and takes the rest of argv; nothing below this block
      // runs for response, including the check for a missing command.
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
    // Gets the address of `i` so that an option whose value is the next argument can move the loop
    // past it.
    OptionArgument option(argc, argv, &i, error);
    // A reference, bound before a value has been taken: the branches below read it only after
    // takeValue has succeeded.
    const std::string& value = option.value();
    arg = option.name();
    if (arg == "--help") {
      options->help = true;
    } else if (bool* flag = flagOf(arg, options)) {
      if (!option.takeFlag(flag)) return false;
    } else if (arg == "--ini") {
      if (!option.takeText("expected a file name", &options->ini)) return false;
      options->iniGiven = true;
    } else if (arg == "--port") {
      if (!option.takeText("expected a device", &options->port)) return false;
      options->portSource = PortSource::Option;
    } else if (arg == "--baud") {
      if (!option.takeWhole(1, 0x7FFFFFFF, "expected a line speed such as 9600", &options->baud)) return false;
    } else if (arg == "--dwell") {
      if (!option.takeWhole(1, 86400000, "expected milliseconds, at least 1", &options->dwellMillis)) return false;
      dwellGiven = true;
    } else if (arg == "--exec") {
      if (!option.takeText("expected a command", &options->exec)) return false;
      execGiven = true;
    } else if (arg == "--log") {
      // Needs no "given" flag: the smallest value accepted is 1, so a perDecade other than 0 means
      // --log was there.
      if (!option.takeWhole(1, 1000, "expected points per decade, 1 to 1000", &options->perDecade)) return false;
    } else if (arg == "--listen") {
      if (!option.takeValue()) return false;
      listen = value;
      serveOptionGiven = true;
    } else if (arg == "--vxi11") {
      if (!option.takeFlag(&options->vxi11)) return false;
      serveOptionGiven = true;
    } else if (arg == "--portmapper-port") {
      if (!option.takeWhole(1, 65535, "expected a port, 1 to 65535", &options->portmapperPort)) return false;
      portmapperPortGiven = serveOptionGiven = true;
    } else if (arg == "--core-ports") {
      // The option names the first port of a consecutive run, so the upper limit leaves room for
      // the others. With a run of 4, the highest base would be 65532, whose last port is 65535.
      const std::string expected = "expected the first of " + std::to_string(kCorePoolPorts) + " ports, 1 to " +
                                   std::to_string(65535 - (kCorePoolPorts - 1));
      if (!option.takeWhole(1, 65535 - (kCorePoolPorts - 1), expected.c_str(), &options->corePortBase)) return false;
      corePortsGiven = serveOptionGiven = true;
    } else if (arg == "--idn-model") {
      if (!option.takeValue()) return false;
      if (!sdgModelText(value)) return option.bad("expected a model name: up to 32 letters, digits, - and _");
      options->idnModel = value;
      serveOptionGiven = true;
    } else if (arg == "--serial" || arg == "--mdns-name") {
      if (!option.takeValue()) return false;
      const std::string trouble = arg == "--serial" ? serialTrouble(value) : instanceNameTrouble(value);
      if (!trouble.empty()) return option.bad(trouble.c_str());
      (arg == "--serial" ? options->serial : options->mdnsName) = value;
      serveOptionGiven = true;
    } else if (arg == "--no-mdns") {
      if (!option.takeFlag(&options->noMdns)) return false;
      serveOptionGiven = true;
    } else if (ListenerAsk* listener = listenerOf(arg, options)) {
      if (!takeListenerPort(option, argc, argv, i, listener)) return false;
      serveOptionGiven = true;
    } else if (ListenerAsk* onUnlessOff = onUnlessOffOf(arg, options, &off)) {
      if (off) {
        // A throwaway target for takeFlag: the option's presence has to turn the listener's field
        // false, not true.
        bool given = false;
        if (!option.takeFlag(&given)) return false;
        onUnlessOff->on = false;
      } else {
        if (!option.takeWhole(0, 65535, "expected a port, 0 to 65535 (0: one the system picks)", &onUnlessOff->port))
          return false;
        onUnlessOff->on = true;
      }
      serveOptionGiven = true;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Comes before the checks on commands and their arguments, so "sweep --help" is not refused for
  // its missing channel. A bad option met in the loop has already returned false by then.
  if (options->help || options->version) {
    // wavedesk-send COMMAND --help: that command's page.
    if (!words.empty()) options->command = commandNamed(words[0]);
    return true;
  }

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
    // Runs after the address is split, because listenPort is filled there. The Flag row is rebuilt
    // from --vxi11 and --portmapper-port: with "--vxi11 --portmapper-port 1111" it is on at port
    // 1111, and without --vxi11 it is off.
    for (ListenerAsk& ask : options->listeners) {
      if (ask.listener->takes == ListenerOption::Address) ask.port = options->listenPort;
      if (ask.listener->takes == ListenerOption::Flag) ask = ListenerAsk{ask.listener, options->vxi11, options->portmapperPort};
    }
    return true;
  }
  // serve has returned by now, so a serve option seen at this point came with another command or
  // with none.
  if (serveOptionGiven) {
    *error = serveOptionNames(*options) + " belong to serve";
    return false;
  }

  if (words.empty()) {
    *error = "give a command: set CH FREQ, sweep CH START STOP STEP --dwell MS, list CH [FILE] --dwell MS, serve, or response --scope ADDRESS --from F --to F";
    return false;
  }
  const std::string& command = words[0];
  if (command == "set") {
    options->command = SendCommand::Set;
    // The command counts as a word here and in the checks below: "set 1 1000" is three.
    if (words.size() != 3) {
      *error = "set takes a channel and a frequency: set CH FREQ";
      return false;
    }
    if (dwellGiven || options->perDecade != 0 || execGiven) {
      *error = "--dwell, --log and --exec belong to sweep and list";
      return false;
    }
    // Stops at the first failure, so the error about a bad channel is not overwritten by one about
    // the frequency.
    return channelArgument(words[1], &options->channel, error) &&
           frequencyArgument("FREQ", words[2], &options->freq, error);
  }
  if (command == "sweep") {
    options->command = SendCommand::Sweep;
    // With --log the points per decade replace STEP: "sweep 1 100 1000 50" is five words, "sweep 1
    // 100 1000 --log 10" is four, as the option and its value are not words.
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
    // Checked after the arguments, so a mistyped frequency is reported before a missing --dwell.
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
    // A "-" leaves listFile untouched, the same result as giving no FILE, which stands for
    // standard input.
    if (words.size() == 3 && words[2] != "-") options->listFile = words[2];
    // An empty FILE, such as an unset shell variable in quotes, is an error rather than a silent
    // switch to standard input.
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
  *error = "unknown command '" + command + "': give set, sweep, list, serve or response";
  return false;
}

void takePortFromEnvironment(const std::string& value, SendOptions* options) {
  // A port from the command line wins over the environment, and an empty variable counts as unset.
  // In both cases portSource keeps its value, so it still tells where the port came from.
  if (!options->port.empty() || value.empty()) return;
  options->port = value;
  options->portSource = PortSource::Environment;
}
