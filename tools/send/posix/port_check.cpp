// wavedesk-port-check DEVICE: whether the sender could open DEVICE as its
// port, without changing the line; on failure the sender's own line for it
// ("no access to DEVICE: why") on stderr and exit code 1. scripts/run-panel
// runs it on the device it is given, so that a device the panel cannot use
// is refused before anything starts, in the sender's words. Not installed.
#include <cstdio>

#include "link/serial_port.h"
#include "tools/send/device_path.h"
#include "tools/send/port_description.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fputs("usage: wavedesk-port-check DEVICE\n", stderr);
    return 2;
  }
  // As the sender names a port given with --port.
  const std::string name = argv[1];
  const std::string path = devicePathFor(name);
  const PortHandle port = portOpen(path.c_str());
  if (port == kNoPort) {
    std::fprintf(stderr, "%s\n", portRefusal(describePort(name, std::string(), portDeviceName(path.c_str()))).c_str());
    return 1;
  }
  portClose(port);
  return 0;
}
