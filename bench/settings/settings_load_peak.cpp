// Peak memory of a real load of a large settings file.
//   settings_load_peak --write FILE MIB [short]   makes a test file
//   settings_load_peak FILE                       loads it and reports
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/settings/settings_bench_file.h"
#include "settings/settings_keys.h"
#include "settings/settings_text.h"

namespace {

// A line of /proc/self/status in kB, such as VmHWM (the peak resident size).
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::atol(line.c_str() + length + 1);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--write") == 0) {
    const std::size_t mib = std::strtoul(argv[3], nullptr, 10);
    const bool shortLines = argc >= 5 && std::strcmp(argv[4], "short") == 0;
    return writeWholeFile(argv[2], makeBenchSettingsFile(mib * 1024 * 1024, shortLines)) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s --write FILE MIB [short] | %s FILE\n", argv[0], argv[0]);
    return 2;
  }
  const long before = statusKb("VmHWM");
  std::string content;
  if (!readWholeFile(argv[1], &content)) return 1;
  const double fileKb = static_cast<double>(content.size()) / 1024.0;
  const SettingsText text = parseSettingsText(std::move(content));
  int found = 0;
  for (const SettingDefault& setting : kSettingDefaults) {
    std::string value;
    found += lookupSetting(text, setting.key, &value) ? 1 : 0;
  }
  const long peak = statusKb("VmHWM");
  std::printf("file %.0f kB, %zu lines (%zu bytes each, capacity %zu), %d of 9 keys\n", fileKb, text.lines.size(),
              sizeof(SettingsLine), text.lines.capacity(), found);
  std::printf("peak resident %ld kB before the load, %ld kB after: %.2f x the file size\n", before, peak,
              static_cast<double>(peak) / fileKb);
  return found == static_cast<int>(kSettingCount) ? 0 : 1;
}
