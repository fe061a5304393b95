/*
 * Applies one shared list of signals to masks and handlers, so the three functions cannot
 * disagree.
 */
#include "tools/common/posix/stop_signals.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void addStopSignals(sigset_t* set) {
  for (int signal : kStopSignals) sigaddset(set, signal);
}

void removeStopSignals(sigset_t* set) {
  for (int signal : kStopSignals) sigdelset(set, signal);
}

void catchStopSignals(void (*handler)(int)) {
  // Zeroing leaves sa_flags at 0, which is what keeps SA_RESTART off.
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}
