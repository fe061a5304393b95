#pragma once
// How the sender names the port it opens in its notes and errors: the name,
// where the name came from, and the device it is.
#include <string>

#include "tools/send/send_options.h"

// The name the port is opened by (a name in the settings too long to open
// shows what is held of it, and that it went on), and the device path it
// becomes.
std::string portName(const SendOptions& options);
std::string devicePathOf(const SendOptions& options);

// "COM1 (Port in wavedesk.ini, the device /dev/ttyS0)", "/dev/ttyUSB0".
std::string portDescription(const SendOptions& options, const std::string& device);
