#include "tools/send/settings_reading.h"

#include "settings/settings_store.h"

bool readPanelSettings(const std::string& path, bool missingMeansDefaults) {
  chooseSettingsFile(path, missingMeansDefaults);
  const bool loaded = loadSettings();
  // Closes the file. The store was either opened read-only, or made in memory
  // for a missing file; and the seam refuses every write in any case.
  flushSettings();
  return loaded;
}
