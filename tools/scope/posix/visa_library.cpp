// No VISA here: Linux reaches the same scopes as HOST:PORT or /dev/usbtmc0.
#include "tools/scope/visa_library.h"

bool visaOpen(const std::string&, uint32_t, std::intptr_t*, std::string* reason) {
  *reason = "VISA resources are for the Windows build; here give HOST:PORT or /dev/usbtmc0";
  return false;
}
bool visaWrite(std::intptr_t, const std::string&, std::string*) { return false; }
int visaRead(std::intptr_t, std::string*, std::string*) { return -1; }
void visaClose(std::intptr_t) {}
