/*
 * Loads the panel's settings and turns three of them into the hertz that one tuning-word unit is
 * worth. The load leaves its values in the shared appState; the reader copies them into a plain
 * struct, and the later steps work from that struct alone.
 */
#include "tools/virtual-generator/generator_settings.h"

#include <cmath>
#include <cstdio>

#include "base/app_state.h"
#include "link/tuning_word.h"
#include "settings/read_only_settings.h"

GeneratorSettings readGeneratorSettings(const std::string& named, const std::string& here,
                                        const std::string& panelHome) {
  // Every key the file lacks or cannot give takes the panel's default.
  const ToolSettings read = loadToolSettings(named, here, panelHome);
  GeneratorSettings settings{};
  // A load can succeed on defaults alone, so success by itself does not count as a file found.
  settings.fileFound = read.read && read.source != SettingsSource::Defaults;
  settings.path = read.path.empty() ? (named.empty() ? here : named) : read.path;
  settings.GenFreq = appState.GenFreq;
  settings.Cycle = appState.Cycle;
  settings.AccumLen = appState.AccumLen;
  return settings;
}

double freqStepOf(const GeneratorSettings& settings) {
  return computeFreqStep(settings.GenFreq, settings.Cycle, settings.AccumLen);
}

std::string formatSettingsLine(const GeneratorSettings& settings) {
  const double step = freqStepOf(settings);
  char stepText[64];
  // The C library may print a NaN as "nan" or "-nan"; fixed text keeps the report line the same
  // everywhere.
  if (std::isnan(step)) {
    std::snprintf(stepText, sizeof stepText, "nan");
  } else {
    // 17 significant digits give the step back exactly.
    std::snprintf(stepText, sizeof stepText, "%.17g", step);
  }
  return "settings ini=" + settings.path + " found=" + (settings.fileFound ? "yes" : "no") +
         " GenFreq=" + std::to_string(settings.GenFreq) + " Cycle=" + std::to_string(settings.Cycle) +
         " AccumLen=" + std::to_string(settings.AccumLen) + " step=" + stepText + " Hz";
}
