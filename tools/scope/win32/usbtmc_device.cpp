// Windows has no USBTMC device files: a USB scope is reached through VISA.
#include "tools/scope/usbtmc_device.h"

std::intptr_t usbtmcOpen(const std::string&, uint32_t, std::string* reason) {
  *reason = "/dev/usbtmc devices are Linux's; on Windows a USB scope is a VISA resource (USB0::...::INSTR)";
  return -1;
}
bool usbtmcWrite(std::intptr_t, const std::string&, std::string*) { return false; }
int usbtmcRead(std::intptr_t, char*, int, std::string*) { return -1; }
void usbtmcClose(std::intptr_t) {}
