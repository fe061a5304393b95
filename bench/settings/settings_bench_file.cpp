/*
 * Builds settings text of a wanted size in memory, and moves whole files between disk and string
 * in binary mode so that CR LF line ends survive unchanged.
 */
#include "bench/settings/settings_bench_file.h"

#include <fstream>

#include "settings/settings_keys.h"

std::string makeBenchSettingsFile(std::size_t bytes, bool shortLines) {
  std::string tail;
  for (const SettingDefault& setting : kSettingDefaults) tail += std::string(setting.key) + " = " + setting.defaultText + "\r\n";
  std::string out;
  // The last filler line may pass the target size, which the spare 128 bytes allow for.
  out.reserve(bytes + 128);
  for (unsigned long n = 0; out.size() + tail.size() < bytes; ++n) {
    const std::string number = std::to_string(n);
    if (shortLines) {
      out += (n % 4 == 0) ? ";c" + number + "\r\n" : "k" + number + "=" + std::to_string(n % 97) + "\r\n";
    } else if (n % 5 == 0) {
      out += "; calibration note " + number + ": measured against the reference clock\r\n";
    } else if (n % 17 == 0) {
      // Multiples of 5 were taken above, so n = 17 gives an empty line but n = 85 a comment.
      out += "\r\n";
    } else {
      out += "Preset" + number + " = " + std::to_string(n * 7919 % 100000000) + " Hz, sine, level 0.5\r\n";
    }
  }
  return out + tail;
}

bool readWholeFile(const std::string& path, std::string* content) {
  // Opening at the end makes tellg give the size; seekg(0) must then come before the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  content->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(&(*content)[0], size));
}

bool writeWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}
