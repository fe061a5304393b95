#include "tools/send/port_description.h"

#include "link/serial_link.h"
#include "link/serial_port.h"
#include "tools/send/device_path.h"

namespace {

// Where the name came from, where that is not the command line.
std::string portSource(const SendOptions& options) {
  switch (options.portSource) {
    case PortSource::Option: return std::string();
    case PortSource::Environment: return kPortVariable;
    case PortSource::Settings: break;
  }
  return options.settingsFile.empty() ? "the default Port without a settings file" : "Port in " + options.settingsFile;
}

}  // namespace

// The name the port is opened by, and the device path it becomes. A name in
// the settings too long to open shows what is held of it, and that it went on.
std::string portName(const SendOptions& options) {
  if (!options.port.empty()) return options.port;
  return serialPortName() + (serialPortNameTooLong() ? "..." : "");
}
std::string devicePathOf(const SendOptions& options) {
  return options.port.empty() ? serialDevicePath(serialPortName()) : devicePathFor(options.port);
}

// "COM1 (Port in wavedesk.ini, the device /dev/ttyS0)", "/dev/ttyUSB0": the
// device is named where it is not the name itself or its \\.\ form.
std::string portDescription(const SendOptions& options, const std::string& device) {
  return describePort(portName(options), portSource(options), device);
}

std::string describePort(const std::string& name, std::string notes, const std::string& device) {
  if (!device.empty() && device != name && device != "\\\\.\\" + name)
    notes += (notes.empty() ? "" : ", ") + std::string("the device ") + device;
  return notes.empty() ? name : name + " (" + notes + ")";
}

std::string portRefusal(const std::string& description) {
  return "no access to " + description + ": " + portFailureText();
}

std::string unnamedPortText(const std::string& settingsFile, const std::string& panelHome) {
  const std::string file = settingsFile.empty()
                               ? std::string("a wavedesk.ini with a Port line, here") +
                                     (panelHome.empty() ? "" : " or at " + panelHome)
                               : "a Port line in " + settingsFile + ", which has none";
  return std::string("no port is named, so nothing is sent: give --port DEVICE, set ") + kPortVariable +
         ", or put " + file;
}
