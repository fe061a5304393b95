#include "tools/send/settings_reading.h"

#include "base/app_state.h"
#include "link/tuning_word.h"
#include "settings/load_settings.h"
#include "settings/settings_store.h"

bool readPanelSettings(const std::string& path, bool missingMeansDefaults) {
  chooseSettingsFile(path, missingMeansDefaults);
  const bool loaded = loadSettings();
  // As at the panel's start-up: the step follows from the values just read.
  if (loaded) appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  // Closes the file. The store was either opened read-only, or made in memory
  // for a missing file; and the seam refuses every write in any case.
  flushSettings();
  return loaded;
}
