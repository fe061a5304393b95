// wavedesk-vgen: plays the DDS generator at the far end of the panel's serial
// line and prints what it receives, one line per command frame.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/panel_home.h"
#include "settings/settings_keys.h"
#include "tools/common/posix/stop_signals.h"
#include "tools/virtual-generator/byte_source.h"
#include "tools/virtual-generator/frame_decoder.h"
#include "tools/virtual-generator/generator_settings.h"
#include "tools/virtual-generator/line_settings.h"
#include "tools/virtual-generator/options.h"
#include "wavedesk_version.h"

namespace {

// How often the line settings are read again while bytes may arrive.
constexpr double kLinePollSeconds = 0.15;

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) { stopSignal = signal; }

double nowSeconds() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Session {
  const Options& options;
  const ByteSource& source;
  FILE* copy;  // the --out file, or null
  double freqStep;
  FrameDecoder decoder;
  long frames = 0;
  std::string lastLine;    // the line settings last reported
  std::string lineBefore;  // and those reported before them
  bool bytesSinceLineReport = false;  // bytes came in at the line settings last reported
};

// Every report line goes to standard output and, when asked, to the --out
// file, flushed at once so that a reader of the file sees it immediately.
void emit(Session& s, const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  if (s.copy != nullptr) {
    std::fputs(line.c_str(), s.copy);
    std::fputc('\n', s.copy);
    std::fflush(s.copy);
  }
}

// The line settings as they are now, in a report's words.
std::string currentLineText(const Session& s) {
  struct termios line;
  return ::tcgetattr(s.source.lineFd, &line) == 0 ? describeLine(line) : "line unavailable";
}

// `note` follows the line's text, e.g. to say what set it; a `quiet` report
// only takes note of the settings, printing nothing.
void reportLineIfChanged(Session& s, const char* note = "", bool quiet = false) {
  if (s.source.lineFd < 0) return;
  struct termios line;
  const bool known = ::tcgetattr(s.source.lineFd, &line) == 0;
  const std::string text = known ? describeLine(line) : "line unavailable";
  if (text == s.lastLine) return;
  s.lineBefore = s.lastLine;
  s.lastLine = text;
  s.bytesSinceLineReport = false;
  if (quiet) return;
  emit(s, text + note);
  if (known && s.source.keeperFd >= 0) {
    const std::string translations = outputTranslations(line);
    if (!translations.empty())
      emit(s, "warning: the panel's side of the pty translates output (" + translations +
                  "); bytes 0A and 0D may arrive changed");
  }
}

// Decodes and reports the bytes; false once the --frames limit is reached.
// Bytes after the last frame wanted are left undecoded.
bool decodeBytes(Session& s, const uint8_t* data, std::size_t length) {
  if (s.options.maxFrames > 0) {
    const std::size_t wanted =
        static_cast<std::size_t>(s.options.maxFrames - s.frames) * kFrameLength - s.decoder.pendingCount;
    length = std::min(length, wanted);
  }
  std::vector<FrameChunk> frames;
  feedBytes(s.decoder, data, length, &frames);
  for (const FrameChunk& frame : frames) {
    emit(s, formatFrameLine(frame, s.freqStep));
    ++s.frames;
  }
  return s.options.maxFrames == 0 || s.frames < s.options.maxFrames;
}

// True when the source has bytes to read now.
bool bytesWaiting(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

struct timespec durationOf(double seconds) {
  seconds = std::max(seconds, 0.0);
  struct timespec t;
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
  return t;
}

// Reads until the stream ends, a limit is reached or a stop signal comes;
// returns the reason. SIGINT, SIGTERM and SIGHUP are blocked except inside
// ppoll, so a signal can never slip in between the check and the wait.
const char* readUntilEnd(Session& s, const sigset_t& waitMask) {
  const double start = nowSeconds();
  const double never = INFINITY;
  const double deadline = s.options.timeoutSeconds > 0 ? start + s.options.timeoutSeconds : never;
  const bool watchLine = s.source.live && s.source.lineFd >= 0;
  const bool resync = s.source.live && s.options.resync;
  double nextLineCheck = never;
  if (watchLine) {
    // A new pty's own settings are nobody's choice: printed only with -v,
    // and said to be so, so that its 38400 is not read as the speed a
    // program chose. A device's are what it was left at.
    const bool newPty = s.options.mode == SourceMode::Pty;
    reportLineIfChanged(s, newPty ? " (the new pty's own, before a program opened it)" : "",
                        newPty && !s.options.verbose);
    nextLineCheck = start + kLinePollSeconds;
  }
  double gapEnds = never;
  bool pauseReading = false;

  for (;;) {
    if (stopSignal != 0) return "signal";
    double now = nowSeconds();
    if (now >= deadline) return "timeout";
    if (watchLine && now >= nextLineCheck) {
      // Bytes waiting are read first: whether a change came before or after
      // them is judged there.
      if (!bytesWaiting(s.source.fd)) reportLineIfChanged(s);
      nextLineCheck = now + kLinePollSeconds;
    }
    if (now >= gapEnds) {
      // The generator gives up a frame that stops short and starts afresh.
      FrameChunk partial;
      if (takePartial(s.decoder, &partial)) emit(s, formatPartialLine(partial, "idle gap, next byte starts a frame"));
      gapEnds = never;
    }

    double wakeAt = std::min({deadline, gapEnds, nextLineCheck});
    if (pauseReading) wakeAt = std::min(wakeAt, now + kLinePollSeconds);
    const struct timespec wait = durationOf(wakeAt - now);
    struct pollfd pfd{s.source.fd, POLLIN, 0};
    const int ready = ::ppoll(&pfd, pauseReading ? 0 : 1, wakeAt < never ? &wait : nullptr, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "wavedesk-vgen: poll: %s\n", std::strerror(errno));
      return "error";
    }
    if (pauseReading) {
      pauseReading = false;
      continue;
    }
    if (ready == 0) continue;

    if (pfd.revents & POLLIN) {
      uint8_t buffer[4096];
      const ssize_t n = ::read(s.source.fd, buffer, sizeof buffer);
      if (n > 0) {
        // The settings the bytes were sent with come first: a program opens
        // the line, sets it and writes. But a change back to the settings
        // before, seen only now, after bytes that came in at the settings
        // last reported, is a program putting the line back as it found it
        // as it closes, right after its last frame: it comes after them.
        const bool changeFirst = !(s.bytesSinceLineReport && currentLineText(s) == s.lineBefore);
        if (watchLine && changeFirst) reportLineIfChanged(s);
        const bool more = decodeBytes(s, buffer, static_cast<std::size_t>(n));
        s.bytesSinceLineReport = true;
        if (watchLine && !changeFirst) reportLineIfChanged(s);
        if (!more) return "frames";
        gapEnds = resync && s.decoder.pendingCount > 0 ? nowSeconds() + s.options.gapMillis / 1000.0 : never;
        continue;
      }
      if (n == 0) return "end-of-stream";
      if (errno == EAGAIN || errno == EINTR) continue;
      if (s.source.keeperFd < 0) return "end-of-stream";  // the device went away
    } else if (!(pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      continue;
    } else if (s.source.keeperFd < 0) {
      return "end-of-stream";
    }
    // A pty master without any open slave reports a hang-up on every poll.
    // While we hold our own slave that cannot happen; should it happen anyway,
    // look again a little later instead of spinning.
    pauseReading = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "wavedesk-vgen: %s\nTry 'wavedesk-vgen --help'.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("wavedesk-vgen " WAVEDESK_VERSION_TEXT "\n", stdout);
    return 0;
  }

  FILE* copy = nullptr;
  if (!options.outFile.empty()) {
    copy = std::fopen(options.outFile.c_str(), "a");
    if (copy == nullptr) {
      std::fprintf(stderr, "wavedesk-vgen: cannot open %s: %s\n", options.outFile.c_str(), std::strerror(errno));
      return 1;
    }
  }

  // Block the stop signals before anything that must be undone (the pty link).
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  addStopSignals(&stopSignals);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  removeStopSignals(&waitMask);
  catchStopSignals(onStopSignal);

  const GeneratorSettings settings = readGeneratorSettings(options.ini, kSettingsFileName, panelSettingsPath());

  ByteSource source;
  std::string warning;
  bool opened = false;
  switch (options.mode) {
    case SourceMode::Pty: opened = openPtySource(options.source, &source, &error); break;
    case SourceMode::Device: opened = openDeviceSource(options.source, options.baud, &source, &error, &warning); break;
    case SourceMode::Replay: opened = openReplaySource(options.source, &source, &error); break;
    case SourceMode::None: break;
  }
  if (!opened) {
    std::fprintf(stderr, "wavedesk-vgen: %s\n", error.c_str());
    if (copy != nullptr) std::fclose(copy);
    return 1;
  }

  Session session{options, source, copy, freqStepOf(settings), FrameDecoder{}, 0, std::string(), std::string()};
  if (options.verbose) emit(session, formatSettingsLine(settings));
  switch (options.mode) {
    case SourceMode::Pty: emit(session, "listening on " + source.link + " (" + source.panelPath + ")"); break;
    case SourceMode::Device: emit(session, "listening on " + options.source); break;
    default: emit(session, "replaying " + options.source); break;
  }
  if (!warning.empty()) emit(session, "warning: " + warning);

  const char* reason = readUntilEnd(session, waitMask);

  FrameChunk partial;
  if (takePartial(session.decoder, &partial)) emit(session, formatPartialLine(partial, nullptr));
  emit(session, "end frames=" + std::to_string(session.frames) + " reason=" + reason);

  closeByteSource(source);
  if (copy != nullptr) std::fclose(copy);
  return std::strcmp(reason, "error") == 0 ? 1 : 0;
}
