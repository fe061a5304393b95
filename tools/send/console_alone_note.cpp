/*
 * Builds the text of the note as one string and prints nothing itself; the folder goes only into
 * the cd line of the cmd example.
 */
#include "tools/send/console_alone_note.h"

std::string consoleAloneNote(const std::string& folder) {
  // cd wants the folder without its last separator ("C:\" keeps its own).
  std::string place = folder;
  // The size check comes first, since the last test reads the character before the separator.
  // "C:\lab\" becomes "C:\lab".
  if (place.size() > 1 && (place.back() == '\\' || place.back() == '/') && place[place.size() - 2] != ':')
    place.pop_back();
  // The quotes hold a folder with spaces together, and /d changes the drive too.
  const std::string cd = place.empty() ? "cd /d <the folder of wavedesk-send.exe>" : "cd /d \"" + place + "\"";
  return "wavedesk-send is a command-line program: it does its work in a command\n"
         "prompt (cmd) or in PowerShell, where you type a command after its name.\n"
         "In cmd, for example:\n"
         "\n"
         "    " + cd + "\n"
         "    wavedesk-send --port COM3 set 1 1500\n"
         "\n"
         "sets channel 1 of the generator on COM3 to 1500 Hz; in PowerShell, in the\n"
         "same folder,\n"
         "\n"
         "    .\\wavedesk-send --port COM3 serve --vxi11\n"
         "\n"
         "makes the generator a network instrument until Ctrl+C. README.txt beside\n"
         "the program is the guide; wavedesk-send --help says it in short.\n"
         "\n"
         "Press Enter to close this window.\n";
}
