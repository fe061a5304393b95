/*
 * Turns the command line into an Options struct in one pass and holds the help text. Arguments are
 * matched by name, values go through small checking helpers, and the first mistake ends the parse
 * with a one-line error. Rules that join several options, such as the need for a source, wait
 * until the loop is over, so they hold whatever order the arguments come in.
 */
#include "tools/virtual-generator/options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "tools/common/option_argument.h"
#include "tools/virtual-generator/line_settings.h"

namespace {

// A whole number from `minimum` on, read as every tool reads one.
bool atLeast(const std::string& text, long minimum, long* value) {
  // The number is read as uint64_t, so the largest long is given as the upper bound to keep the
  // cast back from overflowing. The minimum is cast to unsigned as well and must not be negative;
  // the callers here pass 1.
  uint64_t v = 0;
  if (!wholeNumber(text, static_cast<uint64_t>(minimum), std::numeric_limits<long>::max(), &v)) return false;
  *value = static_cast<long>(v);
  return true;
}

// Accepts a finite number above zero that fills the whole text: "0.5" and "1e3" pass, while "0",
// "-1" and "inf" do not. The value is written only on success, so a refused text leaves the
// default in place.
bool positiveSeconds(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "2s" leaves end on the "s" and is
  // refused. Written as !(v > 0), the test also catches NaN, which v <= 0 would let through.
  if (*end != '\0' || !(v > 0) || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Records the single source of a run. The mode doubles as the mark that a source was already
// given, so a second one is refused even when it repeats the first.
bool setSource(Options* options, SourceMode mode, const std::string& source, std::string* error) {
  if (options->mode != SourceMode::None) {
    *error = "give only one of --pty LINK, --replay FILE or DEVICE";
    return false;
  }
  if (source.empty()) {
    *error = "empty path";
    return false;
  }
  options->mode = mode;
  options->source = source;
  return true;
}

}  // namespace

// Starts from fresh defaults, so nothing from an earlier use of the struct survives. After a false
// return the struct may be partly filled and is not meant to be used.
bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = Options{};
  for (int i = 1; i < argc; ++i) {
    // The helper is given the address of i so that it can step over a value that stands as an
    // argument of its own. The value reference is taken here, before takeValue runs, so the
    // branches read it only after that call has succeeded.
    OptionArgument option(argc, argv, &i, error);
    const std::string& arg = option.name();
    const std::string& value = option.value();

    if (arg == "-h" || arg == "--help") {
      // The loop goes on after this, so a bad argument later in the line still fails: "--help
      // --bogus" reports the unknown option and shows no help.
      options->help = true;
    } else if (arg == "--version") {
      if (option.hasInlineValue()) return option.bad("takes no value");
      options->version = true;
    } else if (arg == "-v" || arg == "--verbose") {
      if (option.hasInlineValue()) return option.bad("takes no value");
      options->verbose = true;
    } else if (arg == "--no-resync") {
      options->resync = false;
    } else if (arg == "--pty" || arg == "--replay") {
      if (!option.takeValue()) return false;
      if (!setSource(options, arg == "--pty" ? SourceMode::Pty : SourceMode::Replay, value, error)) return false;
    } else if (arg == "--ini") {
      if (!option.takeValue()) return false;
      if (value.empty()) return option.bad("expected a file name");
      options->ini = value;
    } else if (arg == "--out") {
      if (!option.takeValue()) return false;
      if (value.empty()) return option.bad("expected a file name");
      options->outFile = value;
    } else if (arg == "--baud") {
      if (!option.takeValue()) return false;
      // Needed only to make the call: the rate is stored as a plain number, and speedCodeOf serves
      // here as the test for a standard one.
      speed_t code;
      // The order matters, because atLeast stores the rate that speedCodeOf then looks up. 9601
      // passes the first test and fails the second. The minimum of 1 keeps 0 free to mean that no
      // rate was given.
      if (!atLeast(value, 1, &options->baud) || !speedCodeOf(options->baud, &code))
        return option.bad("expected a standard baud rate such as 9600");
    } else if (arg == "--gap") {
      if (!option.takeValue()) return false;
      if (!atLeast(value, 1, &options->gapMillis)) return option.bad("expected milliseconds, at least 1");
    } else if (arg == "--frames") {
      if (!option.takeValue()) return false;
      // A count of 0 is refused because 0 in maxFrames stands for no limit.
      if (!atLeast(value, 1, &options->maxFrames)) return option.bad("expected a count, at least 1");
    } else if (arg == "--timeout") {
      if (!option.takeValue()) return false;
      if (!positiveSeconds(value, &options->timeoutSeconds)) return option.bad("expected seconds, more than 0");
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      // Whatever does not look like an option is the device path. A lone "-" is too short for the
      // unknown-option test above, so it lands here as well.
      if (!setSource(options, SourceMode::Device, arg, error)) return false;
    }
  }
  // Help and version need no source, so they return before the checks that ask for one.
  if (options->help || options->version) return true;
  if (options->mode == SourceMode::None) {
    *error = "give --pty LINK, --replay FILE or DEVICE";
    return false;
  }
  // Checked after the loop because --baud may come before the source on the command line, when the
  // mode is not yet known.
  if (options->baud != 0 && options->mode != SourceMode::Device) {
    *error = "--baud applies to DEVICE only";
    return false;
  }
  return true;
}

// Returns a string literal, which the caller must not free. The defaults quoted in it, such as the
// 200 ms gap, are typed by hand and have to be changed together with those in Options.
const char* usageText() {
  return "Usage: wavedesk-vgen [OPTIONS] --pty LINK\n"
         "       wavedesk-vgen [OPTIONS] DEVICE\n"
         "       wavedesk-vgen [OPTIONS] --replay FILE\n"
         "\n"
         "Plays the DDS generator at the far end of the panel's serial line: splits the\n"
         "bytes it receives into five-byte command frames and prints one line per frame,\n"
         "  frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz\n"
         "with the frequency the generator would put out for the settings in --ini.\n"
         "\n"
         "Sources:\n"
         "  --pty LINK         create a pty pair, symlink the panel's side to LINK and\n"
         "                     listen on it; the panel may open and close LINK any number\n"
         "                     of times. For Wine, map COM1 to LINK in the registry and\n"
         "                     restart the server (scripts/run-panel does it for you):\n"
         "                     wine reg add 'HKLM\\Software\\Wine\\Ports' /v COM1 /d LINK /f\n"
         "                     wineserver -k\n"
         "  DEVICE             read an existing serial device or pty (for instance one end\n"
         "                     of a socat pty pair), read-only; its line settings are left\n"
         "                     as they are unless --baud is given\n"
         "  --replay FILE      decode a recorded byte stream (\"-\": standard input), then exit\n"
         "\n"
         "Options:\n"
         "  --ini FILE         settings file to take GenFreq, Cycle and AccumLen from\n"
         "                     (default: where wavedesk-send looks, wavedesk.ini here,\n"
         "                     else $WAVEDESK_DIR/wavedesk.ini or ~/wavedesk/wavedesk.ini;\n"
         "                     never written; a missing file or key gives 20000000, 10, 32)\n"
         "  --baud N           DEVICE only: set the device raw, 8 data bits, no parity,\n"
         "                     one stop bit, at N baud\n"
         "  --gap MS           idle time after which an unfinished frame is reported as\n"
         "                     partial and the next byte starts a new frame (default 200)\n"
         "  --no-resync        never give up an unfinished frame on an idle gap\n"
         "  --frames N         exit after N frames\n"
         "  --timeout SECONDS  exit after SECONDS (fractions allowed)\n"
         "  --out FILE         also append every line to FILE\n"
         "  -v, --verbose      also print the settings in use and a new pty's own line\n"
         "                     settings\n"
         "  --version          show the version of this program\n"
         "  -h, --help         show this text\n"
         "\n"
         "Other lines: 'listening on LINK (/dev/pts/N)', 'line speed=9600 data=8\n"
         "parity=none stop=1' (each time the line settings change, and at the start for\n"
         "DEVICE; a Linux pty keeps only speed and stop bits and always shows data=8\n"
         "parity=none), 'warning: ...', 'partial frame: 2 bytes 03 9C' (bytes that never\n"
         "became a frame) and, last, 'end frames=N reason=R' with R one of\n"
         "end-of-stream, frames, timeout, signal, error. With -v first 'settings ...'\n"
         "(the file and the values in use) and, with --pty, the new pty's own line\n"
         "settings, ending '(the new pty's own, before a program opened it)'. SIGINT,\n"
         "SIGTERM and SIGHUP end the program cleanly.\n"
         "Exit status: 0 after a normal end, 1 when the source cannot be opened, 2 for a\n"
         "bad command line.\n";
}
