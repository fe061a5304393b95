// Resident memory of the settings text while keys are written as the panel
// writes them: each press of Set writes CurFreq1 (the field's number) and
// Form1 (the waveform button that is down).
//   settings_write_memory [PRESSES]     default 1000000
// Prints the resident size after 0 presses, then after each tenfold more.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/numbers.h"
#include "settings/settings_keys.h"
#include "settings/settings_text.h"

namespace {

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long presses = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string file;
  for (const SettingDefault& setting : kSettingDefaults) file += std::string(setting.key) + " = " + setting.defaultText + "\r\n";
  SettingsText text = parseSettingsText(file);
  std::printf("presses %ld resident %ld kB\n", 0L, residentKb());
  long next = 1000;
  for (long press = 1; press <= presses; ++press) {
    assignSetting(&text, "CurFreq1", formatNumber(static_cast<int32_t>(1000 + press % 1000000)));
    assignSetting(&text, "Form1", std::string(1, static_cast<char>('1' + press % 4)));
    if (press == next || press == presses) {
      std::printf("presses %ld resident %ld kB\n", press, residentKb());
      next *= 10;
    }
  }
  std::string value;
  return lookupSetting(text, "CurFreq1", &value) ? 0 : 1;
}
