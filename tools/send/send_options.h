#pragma once
// The command line of wavedesk-send.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_keys.h"
#include "tools/send/response_options.h"
#include "tools/serve/portmapper.h"
#include "tools/serve/serve_listeners.h"

enum class SendCommand { None, Set, Sweep, List, Serve, Response };

// Where the port to open is named, first to last: --port, the environment's
// WAVEDESK_PORT (a Linux device named once, while Port in the file stays the
// Windows name the panel opens), Port in the settings (or its default).
enum class PortSource { Option, Environment, Settings };

// The environment variable that names the port.
inline constexpr char kPortVariable[] = "WAVEDESK_PORT";

struct SendOptions {
  SendCommand command = SendCommand::None;
  std::string ini = kSettingsFileName;  // the panel's file in the current directory
  bool iniGiven = false;
  std::string settingsFile;          // once read: the file the settings came from; empty: the panel's defaults
  bool settingsNamePort = false;     // once read: that file has a Port line
  std::string port;                  // empty: Port from the settings
  PortSource portSource = PortSource::Settings;
  int32_t baud = 0;                  // 0: BaudRate from the settings
  bool dryRun = false;
  bool json = false;
  bool verbose = false;              // -v, --verbose, for every command: notes of what it found and did
  bool help = false;
  bool version = false;
  int channel = 0;                   // 1 or 2
  double freq = 0;                   // set, in hertz
  double start = 0, stop = 0, step = 0;  // sweep
  std::string listFile;              // list: empty for standard input
  uint32_t dwellMillis = 0;
  uint32_t perDecade = 0;            // --log N; 0: linear steps
  std::string exec;                  // --exec CMD, run after each frame; empty: none
  std::string listenHost;            // serve --listen ADDR:PORT (default loopback)
  uint16_t listenPort = 0;
  bool vxi11 = false;                // serve --vxi11
  uint16_t portmapperPort = kPortmapperPort;  // serve --portmapper-port N: where VXI-11 clients first ask
  uint16_t corePortBase = 0;         // serve --core-ports BASE: the core channel on BASE..BASE+9; 0: any
  std::string idnModel;              // serve --idn-model MODEL: what IDN-SGLT-PRI? names; empty: the default
  // serve's listeners, one a row of kServeListeners: the ones above, and
  // those the table's options (--NAME [PORT]) turn on.
  std::vector<ListenerAsk> listeners = defaultListenerAsks();
  std::string serial;                // serve --serial TEXT; empty: derived from the machine and the port
  bool noMdns = false;               // serve --no-mdns: no DNS-SD adverts
  std::string mdnsName;              // serve --mdns-name NAME; empty: "wavedesk SERIAL"
  ResponseOptions response;          // response and its options
};

// Fills `options` from argv. False with a one-line `error` for a bad command
// line: an unknown channel, a frequency that readFrequencyHz does not read,
// a missing or malformed option value. (The range of the frequencies, STEP's
// sign and the dwell against the line are checked later, with the settings.)
bool parseSendOptions(int argc, const char* const* argv, SendOptions* options, std::string* error);

// The port the environment names (`value`, WAVEDESK_PORT's), where --port
// named none; an empty value names none.
void takePortFromEnvironment(const std::string& value, SendOptions* options);

