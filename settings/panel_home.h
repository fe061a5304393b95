#pragma once
// Seam of the tools: where the panel keeps its wavedesk.ini as its users
// start it, the place a tool started in a folder without one reads. POSIX
// and Win32 define it.
#include <string>

// On Linux the folder scripts/run-panel starts the panel in ($WAVEDESK_DIR,
// else $HOME/wavedesk); on Windows the folder of this program, where
// wavedesk.exe beside it keeps its file when started from there (a
// double-click in Explorer). Empty when there is no such place (no HOME, a
// path the system cannot give).
std::string panelSettingsPath();
