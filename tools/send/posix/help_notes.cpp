/*
 * Supplies the Linux-specific help text and the paths of the documents that help refers to, each
 * chosen by a switch over an enum. Both functions return string literals, so the caller gets
 * static storage that it must not free, and the result is never null: what has no text gives an
 * empty string.
 */
#include "tools/send/help_notes.h"

// The Linux build's notes.
const char* platformHelpNotes(HelpPage page) {
  switch (page) {
    case HelpPage::Main:
      // The exit codes are 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143,
      // SIGHUP 1 gives 129. They have to agree with what the commands return.
      return "On Linux: the settings are the file --ini names; else wavedesk.ini in the\n"
             "current folder; else the panel's own, $WAVEDESK_DIR/wavedesk.ini or\n"
             "~/wavedesk/wavedesk.ini, where scripts/run-panel keeps it; else the panel's\n"
             "defaults, which name no port. --port takes a device (/dev/ttyUSB0) or a\n"
             "Windows name: COMn is /dev/ttyS(n-1), as Wine maps it, and so is Port in\n"
             "the file; name a USB adapter once with export WAVEDESK_PORT=/dev/ttyUSB0.\n"
             "Ctrl+C, SIGTERM and SIGHUP stop after the frame being sent (exit 130, 143,\n"
             "129).\n";
    case HelpPage::Sweep:
    case HelpPage::List:
      return "On Linux CMD runs through /bin/sh -c. Ctrl+C, SIGTERM and SIGHUP stop the\n"
             "sweep after the frame being sent (exit 130, 143, 129); while CMD runs, a\n"
             "stop waits for it to end. So does a closed standard output (exit 1).\n";
    case HelpPage::Serve:
      return "On Linux port 111 needs root or the cap_net_bind_service capability; where\n"
             "it cannot be had (rpcbind holds it, no privileges) serve says so and\n"
             "serves the raw socket alone. Ctrl+C, SIGTERM and SIGHUP stop it (exit 0).\n";
    case HelpPage::Response:
      return "On Linux --scope also takes a USBTMC device file (/dev/usbtmc0). Ctrl+C,\n"
             "SIGTERM and SIGHUP end the sweep after the point in flight (exit 130, 143,\n"
             "129).\n";
    case HelpPage::Set: break;
  }
  // Reached for Set, which has no Linux notes, so the caller can print the result without a check.
  return "";
}

const char* platformDocument(HelpDocument document) {
  switch (document) {
    case HelpDocument::Commands: return "docs/scpi-commands.txt";
    case HelpDocument::Instrument: return "docs/instrument.md";
    case HelpDocument::Response: return "docs/response.md";
  }
  return "";
}
