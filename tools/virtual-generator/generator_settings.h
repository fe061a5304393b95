#pragma once
// The three settings that fix the generator's frequency step, read from the
// panel's settings file without ever writing it, in the places the sender
// reads it from.
#include <cstdint>
#include <string>

struct GeneratorSettings {
  bool fileFound;    // false: no file could be read there, and every key took its default
  int32_t GenFreq;
  int32_t Cycle;
  int32_t AccumLen;
  std::string path;  // the file read, or the first place looked in
};

// Reads GenFreq, Cycle and AccumLen from the top section of the file the way
// the panel does (the panel's defaults for missing keys or file), from the
// places every tool reads (loadToolSettings): the file `named` when it is
// not empty, else `here`, else `panelHome`. A file that cannot be read gives
// the defaults.
GeneratorSettings readGeneratorSettings(const std::string& named, const std::string& here,
                                        const std::string& panelHome);

// Hertz per tuning-word unit for these settings.
double freqStepOf(const GeneratorSettings& settings);

// "settings ini=PATH found=yes GenFreq=20000000 Cycle=10 AccumLen=32 step=... Hz"
std::string formatSettingsLine(const GeneratorSettings& settings);
