#pragma once
// The three settings that fix the generator's frequency step, read from the
// panel's settings file without ever writing it.
#include <cstdint>
#include <string>

struct GeneratorSettings {
  bool fileFound;  // false: no file could be read there, and every key took its default
  int32_t GenFreq;
  int32_t Cycle;
  int32_t AccumLen;
};

// Reads GenFreq, Cycle and AccumLen from the top section of the file the way
// the panel does (the panel's defaults for missing keys or file).
GeneratorSettings readGeneratorSettings(const char* path);

// Hertz per tuning-word unit for these settings.
double freqStepOf(const GeneratorSettings& settings);

// "settings ini=PATH found=yes GenFreq=20000000 Cycle=10 AccumLen=32 step=... Hz"
std::string formatSettingsLine(const char* path, const GeneratorSettings& settings);
