#pragma once
// The command line of wavedesk-vgen.
#include <string>

enum class SourceMode {
  None,
  Pty,     // create a pty pair and link the panel's side to `source`
  Device,  // read an existing serial device or pty
  Replay,  // decode a recorded byte stream from a file ("-": standard input)
};

struct Options {
  SourceMode mode = SourceMode::None;
  std::string source;
  std::string ini;           // --ini FILE; empty: the places every tool reads (the sender's)
  long baud = 0;            // 0: leave the device's line settings alone
  bool resync = true;       // drop a partial frame after an idle gap (live sources only)
  long gapMillis = 200;
  long maxFrames = 0;       // 0: no limit
  double timeoutSeconds = 0;  // 0: no limit
  std::string outFile;      // also append every line here
  bool verbose = false;     // -v: also the settings read and a new pty's own line settings
  bool help = false;
  bool version = false;
};

// Fills `options` from argv; false with a one-line `error` for a bad command line.
bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The --help text.
const char* usageText();
