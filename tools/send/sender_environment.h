#pragma once
// Seam of the sender: what it learns from the system it runs on, besides its
// command line. POSIX and Win32 define it.
#include <string>

// The value of the environment variable `name`; empty when it is not set.
std::string environmentText(const char* name);

// Where the panel keeps its wavedesk.ini as its users start it, for a sender
// started in a folder without one: on Linux the folder scripts/run-panel
// starts the panel in ($WAVEDESK_DIR, else $HOME/wavedesk); on Windows the
// folder of this program, where wavedesk.exe beside it keeps its file when
// started from there (a double-click in Explorer). Empty when there is no
// such place (no HOME, a path the system cannot give).
std::string panelSettingsPath();
