/*
 * Names containing a slash pass through unchanged; serialDevicePath converts the rest.
 */
#include "tools/send/device_path.h"

#include "link/serial_link.h"

std::string devicePathFor(const std::string& port) {
  if (port.find('/') != std::string::npos) return port;
  return serialDevicePath(port);
}
