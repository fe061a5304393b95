#include "tools/virtual-generator/generator_settings.h"

#include <cmath>
#include <cstdio>

#include "base/numbers.h"
#include "link/tuning_word.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace {

int32_t readNumberSetting(SettingKey id) {
  return low32(parseNumber(readSetting(settingKey(id), settingDefaultText(id))));
}

}  // namespace

GeneratorSettings readGeneratorSettings(const char* path) {
  GeneratorSettings settings{};
  settings.fileFound = openSettingsFile(path);
  // With no file open the store hands back the defaults, as the panel's would.
  settings.GenFreq = readNumberSetting(SettingKey::GenFreq);
  settings.Cycle = readNumberSetting(SettingKey::Cycle);
  settings.AccumLen = readNumberSetting(SettingKey::AccumLen);
  flushSettings();  // nothing was written, so this only closes the file
  return settings;
}

double freqStepOf(const GeneratorSettings& settings) {
  return computeFreqStep(settings.GenFreq, settings.Cycle, settings.AccumLen);
}

std::string formatSettingsLine(const char* path, const GeneratorSettings& settings) {
  const double step = freqStepOf(settings);
  char stepText[64];
  if (std::isnan(step)) {
    std::snprintf(stepText, sizeof stepText, "nan");
  } else {
    // 17 significant digits give the step back exactly.
    std::snprintf(stepText, sizeof stepText, "%.17g", step);
  }
  return std::string("settings ini=") + path + " found=" + (settings.fileFound ? "yes" : "no") +
         " GenFreq=" + std::to_string(settings.GenFreq) + " Cycle=" + std::to_string(settings.Cycle) +
         " AccumLen=" + std::to_string(settings.AccumLen) + " step=" + stepText + " Hz";
}
