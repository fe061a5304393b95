#include "tools/send/device_path.h"

std::string devicePathFor(const std::string& port) {
  const std::string prefix = "\\\\.\\";
  if (port.compare(0, prefix.size(), prefix) == 0 || port.find('/') != std::string::npos) return port;
  return prefix + port;
}
