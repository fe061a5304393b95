#include <cstdlib>

#include "settings/panel_home.h"
#include "settings/settings_keys.h"

namespace {

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// As scripts/run-panel chooses its folder: workdir="${WAVEDESK_DIR:-$HOME/wavedesk}".
std::string panelSettingsPath() {
  std::string folder = environmentText("WAVEDESK_DIR");
  if (folder.empty()) {
    const std::string home = environmentText("HOME");
    if (home.empty()) return std::string();
    folder = home + (home.back() == '/' ? "" : "/") + "wavedesk";
  }
  return folder + (folder.back() == '/' ? "" : "/") + kSettingsFileName;
}
