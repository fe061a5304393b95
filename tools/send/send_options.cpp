#include "tools/send/send_options.h"

#include <vector>

#include "tools/common/option_argument.h"
#include "tools/serve/core_port_pool.h"
#include "tools/send/frequency_text.h"
#include "tools/send/serve_address.h"

namespace {

// Plain decimal digits only, from `minimum` to `maximum`.
bool wholeNumber(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v < minimum || v > maximum) return false;
  *value = v;
  return true;
}

bool frequencyArgument(const char* name, const std::string& text, double* hz, std::string* error) {
  std::string why;
  if (readFrequencyHz(text, hz, &why)) return true;
  *error = std::string(name) + " '" + text + "' is not understood: " + why;
  return false;
}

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

const char* sendUsageText() {
  return "Usage: wavedesk-send [OPTIONS] set CH FREQ\n"
         "       wavedesk-send [OPTIONS] sweep CH START STOP STEP --dwell MS [--exec CMD]\n"
         "       wavedesk-send [OPTIONS] sweep CH START STOP --log N --dwell MS [--exec CMD]\n"
         "       wavedesk-send [OPTIONS] list CH [FILE] --dwell MS [--exec CMD]\n"
         "       wavedesk-send [OPTIONS] serve [--listen ADDR:PORT] [--vxi11 [--portmapper-port N]\n"
         "                                     [--core-ports BASE]] [--idn-model MODEL]\n"
         "       wavedesk-send [OPTIONS] response --scope ADDRESS --from F --to F [...]\n"
         "\n"
         "Sends the generator the command frames the wavedesk panel would send, with\n"
         "GenFreq, Cycle, AccumLen, BaudRate and Port from the panel's wavedesk.ini.\n"
         "\n"
         "  set CH FREQ      one frame: channel CH (1 or 2) to FREQ\n"
         "  sweep CH START STOP STEP\n"
         "                   START, START+STEP, ... up to the last that does not pass\n"
         "                   STOP, one frame every --dwell MS milliseconds\n"
         "  --log N          sweep N points per decade instead (START, STOP above 0)\n"
         "  list CH [FILE]   the frequencies in FILE, one per line (none or -: standard\n"
         "                   input), one frame every --dwell MS; the whole list is read,\n"
         "                   to the end of a pipe too, and checked before the first frame\n"
         "  serve            the generator as a network instrument: SCPI commands over\n"
         "                   TCP (a raw socket), until Ctrl+C; see the README\n"
         "  --listen ADDR:PORT  where serve listens (default 127.0.0.1:5025, this\n"
         "                   machine only: SCPI has no passwords); [::1]:5025 for IPv6;\n"
         "                   a host name is looked up (localhost:5025), IPv4 first\n"
         "  --vxi11          serve VXI-11 too (TCPIP::HOST::INSTR): a portmapper on\n"
         "                   port 111, TCP and UDP, and the core channel\n"
         "  --portmapper-port N  the portmapper on port N instead of 111 (for tests and\n"
         "                   for clients that can be told where to ask)\n"
         "  --core-ports BASE  the core channel on ports BASE to BASE+9 (for a firewall\n"
         "                   rule; default: ten the system picks), handed out in turn\n"
         "                   to GETPORT over UDP, as a scope's Bode plot needs\n"
         "  --idn-model MODEL  the generator model serve answers IDN-SGLT-PRI? with, for\n"
         "                   a scope's Bode plot (default SDG1062X)\n"
         "\n"
         "A frequency is a decimal number with an optional fraction and exponent and an\n"
         "optional unit: 1500, 1.5k, \"1.5 kHz\", 1e6, \"2 MHz\" (Hz and kHz in any case, MHz\n"
         "with a capital M, or k, K, M), or the panel's $5DC (hexadecimal) or %1010\n"
         "(binary). A small m (mHz, m) is refused, millihertz in SI but megahertz to\n"
         "SCPI: write MHz for megahertz, or the number in Hz. Anything else is refused\n"
         "too. The word is the frequency divided by the step (GenFreq / Cycle /\n"
         "2^AccumLen), rounded; a frequency outside what the word can carry is refused,\n"
         "and every point of a sweep or list is checked before the first is sent. Each\n"
         "frame is printed with the frequency asked for (req) and the one the word really\n"
         "gives (out).\n"
         "\n"
         "Options:\n"
         "  --ini FILE       settings file instead of those below. Only ever read.\n"
         "  --port DEVICE    the port instead of WAVEDESK_PORT and Port (COM3, or on\n"
         "                   Linux /dev/ttyUSB0)\n"
         "  --baud N         the line speed instead of BaudRate\n"
         "  --dwell MS       sweep, list: milliseconds from one frame to the next, at\n"
         "                   least the time of one frame on the line (five bytes)\n"
         "  --exec CMD       sweep, list: after each frame has left and the dwell has\n"
         "                   passed, run CMD through the shell (sh -c; on Windows cmd /c)\n"
         "                   with WAVEDESK_CH, WAVEDESK_N, WAVEDESK_REQ_HZ,\n"
         "                   WAVEDESK_OUT_HZ and WAVEDESK_WORD in its environment,\n"
         "                   then send the next frame; its output is passed through;\n"
         "                   a non-zero exit stops the sweep. Not run with --dry-run.\n"
         "  --dry-run        print the frames without opening a port\n"
         "  --json           print one JSON object per frame, led by one for the opened\n"
         "                   port and closed by one for the end\n"
         "  --verbose, -v    every command says where its settings come from and why;\n"
         "                   serve announces every VXI-11 session, a scope's too\n"
         "  --version        the version of this program\n"
         "  --help           this text\n"
         "\n"
         "The settings: the file --ini names; without --ini, wavedesk.ini in the current\n"
         "folder; without one there, the panel's own (named when it is read): on Linux\n"
         "$WAVEDESK_DIR/wavedesk.ini, else ~/wavedesk/wavedesk.ini, where\n"
         "scripts/run-panel keeps it; on Windows the wavedesk.ini beside this program;\n"
         "without that either, the panel's defaults (Port COM1: on Linux /dev/ttyS0).\n"
         "The port: --port DEVICE, else the environment variable WAVEDESK_PORT (on Linux\n"
         "name the device once: export WAVEDESK_PORT=/dev/ttyUSB0; Port in the file stays\n"
         "the Windows name the panel opens), else Port in the settings.\n"
         "\n"
         "serve keeps 16 raw-socket connections and 16 VXI-11 ones; a newcomer past\n"
         "them takes the place of the one idle longest: nothing received for a minute\n"
         "and no answer waiting, or a line or RPC record begun and unfinished after 5 s\n"
         "(WAVEDESK_SERVE_IDLE_MS and WAVEDESK_SERVE_PIECE_MS set the two times in\n"
         "milliseconds); with none idle it is refused. The same holds for VXI-11's 16\n"
         "links, 8 at most on one connection.\n"
         "\n"
         "Ctrl+C, SIGTERM and SIGHUP stop a sweep after the frame being sent; so does a\n"
         "closed standard output. Exit codes: 0 done; 1 the port, the settings, a\n"
         "frame, the output or CMD failed; 2 bad input (nothing sent); 128 + the\n"
         "signal when stopped (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP); serve ends with 0 on\n"
         "them, a server's normal stop.\n";
}
