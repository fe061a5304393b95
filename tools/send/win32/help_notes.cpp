/*
 * Picks the Windows wording for the help pages and for the names of the documents they point to.
 * Each function maps an enum value to a string literal and keeps no state, so the pointer stays
 * valid for the whole run and the caller frees nothing. A value without text of its own gives an
 * empty string, not null, so the result can be printed without a check.
 */
#include "tools/send/help_notes.h"

// The Windows build's notes: its settings and ports, cmd for --exec, the
// console's Ctrl+C (no signals), the firewall, and the guide beside the
// program in its zip.
const char* platformHelpNotes(HelpPage page) {
  // Without a default label, a compiler that warns about unhandled enumerators can point to a page
  // added later without a decision on its notes.
  switch (page) {
    case HelpPage::Main:
      // Adjacent literals join into one string, so each piece needs its own \n. Backslashes are
      // doubled for the compiler: the device path reaches the reader as \\.\COM3.
      return "On Windows: the settings are the file --ini names; else wavedesk.ini in the\n"
             "current folder; else the wavedesk.ini beside this program (the panel's,\n"
             "when it is started from its own folder); else the panel's defaults, which\n"
             "name no port. --port, WAVEDESK_PORT and Port take COM3 (any number: the\n"
             "device \\\\.\\COM3) or a device path. Paths and texts may hold any letters;\n"
             "a console shows them as they are, a pipe or a file gets them in UTF-8.\n"
             "Ctrl+C stops after the frame being sent (exit 130). README.txt beside this\n"
             "program is the guide.\n";
    case HelpPage::Sweep:
      return "On Windows CMD runs through cmd /d /s /c, its text and the environment as\n"
             "they are. Ctrl+C stops the sweep after the frame being sent (exit 130);\n"
             "while CMD runs, a stop waits for it to end. So does a closed standard\n"
             "output (exit 1).\n";
    case HelpPage::List:
      return "On Windows FILE may be saved by Notepad as UTF-8 or as Unicode. CMD runs\n"
             "through cmd /d /s /c, its text and the environment as they are. Ctrl+C\n"
             "stops the sweep after the frame being sent (exit 130); while CMD runs, a\n"
             "stop waits for it to end. So does a closed standard output (exit 1).\n";
    case HelpPage::Serve:
      return "On Windows port 111 needs no administrator. The first time serve listens\n"
             "where other machines reach it, Windows Firewall asks whether wavedesk-send\n"
             "may accept connections: allow it on their network; ipconfig shows this\n"
             "computer's address. A VISA client of the raw socket sets LF as its read\n"
             "termination, or a query waits for its time-out. Ctrl+C stops it (exit 0).\n";
    case HelpPage::Response:
      return "On Windows --scope also takes a VISA resource (USB0::...::INSTR) through an\n"
             "installed visa32.dll; a family file may be saved by Notepad as UTF-8 or as\n"
             "Unicode. Ctrl+C ends the sweep after the point in flight (exit 130).\n";
    // Listed with no notes on purpose: it leaves the switch for the empty string below.
    case HelpPage::Set: break;
  }
  return "";
}

// The result is a phrase to put into a sentence, not a path to open: two of the three carry a
// quoted section title after the file name.
const char* platformDocument(HelpDocument document) {
  switch (document) {
    case HelpDocument::Commands: return "SCPI.txt";
    case HelpDocument::Instrument: return "README.txt, \"The generator on the network\"";
    case HelpDocument::Response: return "README.txt, \"Frequency response with your oscilloscope\"";
  }
  return "";
}
