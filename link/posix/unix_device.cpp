/*
 * Works on the path's text alone, opening nothing: prefix, letters and digits are checked in turn.
 */
#include "link/posix/unix_device.h"

#include <cstdint>

std::string unixDeviceFor(const std::string& path) {
  const std::string prefix = "\\\\.\\";
  if (path.compare(0, prefix.size(), prefix) != 0) return path;
  const std::string name = path.substr(prefix.size());
  if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0) || name[3] == '0') {
    return std::string();
  }
  uint64_t number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    // No device has a number past 32 bits; the bound also keeps the sum exact.
    if (name[i] < '0' || name[i] > '9' || number > UINT32_MAX) return std::string();
    number = number * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  // The loop tests before it adds a digit, so the last one can still pass the bound: 4294967296 is
  // refused here.
  if (number > UINT32_MAX) return std::string();
  // The first digit is not 0, so the subtraction cannot wrap.
  return "/dev/ttyS" + std::to_string(number - 1);
}
