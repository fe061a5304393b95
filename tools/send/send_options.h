#pragma once
// The command line of wavedesk-send.
#include <cstdint>
#include <string>

enum class SendCommand { None, Set, Sweep, Serve };

struct SendOptions {
  SendCommand command = SendCommand::None;
  std::string ini = "wavedesk.ini";  // the panel's file in the current directory
  bool iniGiven = false;
  std::string port;                  // empty: Port from the settings
  int32_t baud = 0;                  // 0: BaudRate from the settings
  bool dryRun = false;
  bool json = false;
  bool help = false;
  int channel = 0;                   // 1 or 2
  int32_t freq = 0;                  // set
  int32_t start = 0, stop = 0, step = 0;  // sweep
  uint32_t dwellMillis = 0;
  uint32_t perDecade = 0;            // --log N; 0: linear steps
  std::string listenHost;            // serve --listen ADDR:PORT (default loopback)
  uint16_t listenPort = 0;
  bool vxi11 = false;                // serve --vxi11
};

// Fills `options` from argv. False with a one-line `error` for a bad command
// line: an unknown channel, a frequency in which no digit is read, a missing
// or malformed option value. (STEP's sign and the dwell against the line are
// checked by the sweep plan, which knows STOP and the line speed.)
bool parseSendOptions(int argc, const char* const* argv, SendOptions* options, std::string* error);

// The --help text.
const char* sendUsageText();
