#pragma once
// The panel's settings, read for the sender through the panel's own loading
// code, with a file seam that can only read.
#include <string>

// Which file the settings seam reads in place of the panel's wavedesk.ini,
// and whether a missing file means the panel's defaults (true for the default
// place, as on the panel's first start) or an error (a file named by --ini).
// Defined with the seam.
void chooseSettingsFile(const std::string& path, bool missingMeansDefaults);
// True when the last load found no file and took the defaults.
bool settingsFileWasMissing();

// Loads AppState's settings as the panel's start-up does (same keys, same
// defaults, same lenient numbers, Port read as the panel reads it, FreqStep
// derived) and closes the file at once: nothing is written, and the file is
// never held while frames go out. False when the file cannot be read.
bool readPanelSettings(const std::string& path, bool missingMeansDefaults);
