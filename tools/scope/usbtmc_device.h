#pragma once
// Seam of the scope client's USB side: a USBTMC device file of the Linux
// kernel's driver (/dev/usbtmc0), which frames each message itself: a write
// is one command, a read one answer. posix/ defines it over the device
// file; win32/ says there is none (VISA is Windows' way to USB scopes).
#include <cstdint>
#include <string>

// The open device, or -1 with the reason. The driver's own time-out is set
// to `timeoutMillis` where the device takes it.
std::intptr_t usbtmcOpen(const std::string& path, uint32_t timeoutMillis, std::string* reason);
bool usbtmcWrite(std::intptr_t device, const std::string& message, std::string* reason);
// What one read gave (above 0 bytes), 0 when the driver timed out, -1 on
// failure (with the reason).
int usbtmcRead(std::intptr_t device, char* buffer, int size, std::string* reason);
void usbtmcClose(std::intptr_t device);
