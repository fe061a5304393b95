#pragma once
// The device the sender opens for --port.
#include <string>

// "COM3" (or "com3") becomes the Windows device path \\.\COM3, as the panel
// builds it; a path given whole (\\.\COM12, or with a "/" as /dev/ttyUSB0)
// stays as it is. On Linux the port layer takes \\.\COMn as /dev/ttyS(n-1).
std::string devicePathFor(const std::string& port);
