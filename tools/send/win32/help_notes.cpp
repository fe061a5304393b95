#include "tools/send/help_notes.h"

// The Windows build's notes.
const char* platformHelpNotes(HelpPage page) {
  switch (page) {
    case HelpPage::Main:
      return "On Windows: the settings are the file --ini names; else wavedesk.ini in the\n"
             "current folder; else the wavedesk.ini beside this program (the panel's,\n"
             "when it is started from its own folder); else the panel's defaults, which\n"
             "name no port. --port, WAVEDESK_PORT and Port take COM3 (any number: the\n"
             "device \\\\.\\COM3) or a device path. Ctrl+C stops after the frame being\n"
             "sent (exit 130).\n";
    case HelpPage::Sweep:
    case HelpPage::List:
      return "On Windows CMD runs through cmd /d /s /c. Ctrl+C stops the sweep after the\n"
             "frame being sent (exit 130); while CMD runs, a stop waits for it to end.\n"
             "So does a closed standard output (exit 1).\n";
    case HelpPage::Serve:
      return "On Windows port 111 needs no administrator; the first time, Windows\n"
             "Firewall asks whether wavedesk-send may accept connections. Ctrl+C stops\n"
             "it (exit 0).\n";
    case HelpPage::Response:
      return "On Windows --scope also takes a VISA resource (USB0::...::INSTR) through an\n"
             "installed visa32.dll. Ctrl+C ends the sweep after the point in flight\n"
             "(exit 130).\n";
    case HelpPage::Set: break;
  }
  return "";
}
