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

// The same of a port `name` with `notes` on where it came from (empty for
// the command line).
std::string describePort(const std::string& name, std::string notes, const std::string& device);

// "no access to DESCRIPTION: " and why the port layer could not open it.
std::string portRefusal(const std::string& description);

// Why nothing is sent when neither --port, WAVEDESK_PORT nor a settings
// file names the port: the three ways to name it. `settingsFile` is the file
// read (one without a Port line), empty for none; `panelHome` the panel's
// place that was looked in, empty for none.
std::string unnamedPortText(const std::string& settingsFile, const std::string& panelHome);
