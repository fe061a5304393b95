#include "link/serial_link.h"

#include <cstring>
#include <string>

#include "base/app_state.h"
#include "link/command_frame.h"
#include "link/serial_port.h"
#include "link/tuning_word.h"

namespace {

constexpr uint32_t kQueueBytes = 256;

constexpr PortTimeouts kLinkTimeouts = {
    100,  // ReadIntervalTimeout
    10,   // ReadTotalTimeoutMultiplier
    100,  // ReadTotalTimeoutConstant
    100,  // WriteTotalTimeoutMultiplier
    10,   // WriteTotalTimeoutConstant
};

}  // namespace

std::string serialPortName() {
  const char* name = appState.PortName;
  std::size_t length = 0;
  while (length < sizeof appState.PortName && name[length] != '\0') ++length;
  return std::string(name, length);
}

bool openSerialLink() { return openSerialLinkAt("\\\\.\\" + serialPortName()); }

bool openSerialLinkAt(const std::string& devicePath) {
  PortHandle port = portOpen(devicePath.c_str());
  if (port == kNoPort) return false;

  portSetupQueues(port, kQueueBytes, kQueueBytes);

  LineSettings line;
  std::memset(&line, 0, sizeof line);
  if (!portGetLineSettings(port, &line)) {
    portClose(port);
    return false;
  }
  line.BaudRate = static_cast<uint32_t>(appState.BaudRate);
  line.ByteSize = 8;
  line.Parity = kNoParity;
  line.StopBits = kOneStopBit;
  line.fParity = true;
  line.fOutxCtsFlow = false;
  line.fRtsControl = kRtsControlDisable;
  if (!portSetLineSettings(port, line)) {
    portClose(port);
    return false;
  }

  portSetTimeouts(port, kLinkTimeouts);
  appState.SerialLink = port;
  portClearDtr(port);
  return true;
}

uint64_t drainDeadlineMillis(int32_t BaudRate) {
  // Ten bit times per byte (start, eight data, stop), doubled for margin, plus
  // the write time-out of each of the five one-byte writes; never less than
  // half a second nor more than two.
  constexpr uint64_t kMin = 500, kMax = 2000;
  const uint64_t writeTimeouts =
      5 * (uint64_t{kLinkTimeouts.WriteTotalTimeoutMultiplier} + kLinkTimeouts.WriteTotalTimeoutConstant);
  if (BaudRate <= 0) return kMax;
  const uint64_t frameMillis = (5 * 10 * 1000 + static_cast<uint64_t>(BaudRate) - 1) / static_cast<uint64_t>(BaudRate);
  const uint64_t deadline = 2 * frameMillis + writeTimeouts;
  return deadline < kMin ? kMin : deadline > kMax ? kMax : deadline;
}

void sendFrequency(int channel, int32_t Freq) {
  const int64_t word = computeTuningWord(Freq, appState.FreqStep);
  if (channel == 1) {
    appState.TuningWord1 = word;
  } else {
    appState.TuningWord2 = word;
  }
  const CommandFrame frame = buildCommandFrame(channel, word);
  const PortHandle port = appState.SerialLink;
  for (uint8_t byte : frame) portWriteByte(port, byte);

  // Wait until the driver has sent everything, but give up silently once the
  // deadline passes: a line held by flow control or an unplugged adapter must
  // not freeze the panel.
  const uint64_t start = monotonicMillis();
  const uint64_t deadline = drainDeadlineMillis(appState.BaudRate);
  while (portOutputQueueCount(port) > 0) {
    if (monotonicMillis() - start >= deadline) break;
  }
}

void closeSerialLink() {
  if (appState.SerialLink != kNoPort) {
    portClose(appState.SerialLink);
    appState.SerialLink = kNoPort;
  }
}
