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
  const PortNameText& name = appState.PortName;
  std::size_t length = 0;
  while (length < kPortNameMaxLength && name.text[length] != '\0') ++length;
  return std::string(name.text, length);
}

bool serialPortNameTooLong() { return appState.PortName.tooLong; }

std::string serialDevicePath(const std::string& name) {
  const std::string deviceNamespace = "\\\\.\\";
  if (name.compare(0, deviceNamespace.size(), deviceNamespace) == 0) return name;
  return deviceNamespace + name;
}

bool openSerialLink() {
  // What is held of a longer name is another name: it is never opened.
  if (serialPortNameTooLong()) return false;
  return openSerialLinkAt(serialDevicePath(serialPortName()));
}

bool openSerialLinkAt(const std::string& devicePath) {
  LineSettings found;
  return openSerialLinkKeeping(devicePath, &found);
}

bool openSerialLinkKeeping(const std::string& devicePath, LineSettings* found) {
  PortHandle port = portOpen(devicePath.c_str());
  if (port == kNoPort) return false;

  portSetupQueues(port, kQueueBytes, kQueueBytes);

  LineSettings line;
  std::memset(&line, 0, sizeof line);
  if (!portGetLineSettings(port, &line)) {
    portClose(port);
    return false;
  }
  *found = line;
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

uint32_t drainDeadlineMillis(int32_t BaudRate) {
  // The drain clock starts after the five writes have returned, so their
  // time-outs are already spent and take nothing from it. What is left is the
  // time the queued bytes take on the line: ten bit times per byte (start,
  // eight data, stop), and as much again, at least half a second, for the
  // driver and the adapter. However slow the line, a healthy one is never cut
  // short; only a speed of zero or less, at which no line sends, gets the
  // bound of a stuck line.
  constexpr uint32_t kMarginMillis = 500;
  constexpr uint32_t kNoSpeedMillis = 2000;
  if (BaudRate <= 0) return kNoSpeedMillis;
  const uint32_t baud = static_cast<uint32_t>(BaudRate);
  const uint32_t frameMillis = (kFrameLineBits * 1000 + baud - 1) / baud;  // at most 50 s, at 1 baud
  return frameMillis + (frameMillis > kMarginMillis ? frameMillis : kMarginMillis);
}

void sendFrequency(int channel, int32_t Freq) {
  const int64_t word = computeTuningWord(Freq, appState.FreqStep);
  const FrameOutcome outcome = writeFrame(appState.SerialLink, buildCommandFrame(channel, word), appState.BaudRate);
  if (!outcome.written || !outcome.drained) return;
  if (channel == 1) {
    appState.TuningWord1 = word;
  } else {
    appState.TuningWord2 = word;
  }
}

bool writeFrameBytes(PortHandle port, const CommandFrame& frame) {
  for (uint8_t byte : frame) {
    if (portWriteByte(port, byte)) continue;
    // The frame has no marker and no length: the generator would take the
    // next frame's first bytes for this one's missing ones. So a frame goes
    // whole or not at all, as far as the driver still has it.
    portPurgeOutput(port);
    return false;
  }
  return true;
}

std::string frameTrouble(const FrameOutcome& outcome, int32_t BaudRate) {
  if (!outcome.written) return "the port did not take every byte of the frame (" + portFailureText() + ")";
  return "the frame did not leave the driver within " + std::to_string(drainDeadlineMillis(BaudRate)) +
         " ms (the line is held or gone)";
}

FrameWriting startFrameWriting(const CommandFrame& frame) { return FrameWriting{frame, 0, false, 0}; }

uint32_t byteWriteTimeoutMillis() {
  return kLinkTimeouts.WriteTotalTimeoutMultiplier + kLinkTimeouts.WriteTotalTimeoutConstant;
}

FrameWriteStep stepFrameWriting(PortHandle port, FrameWriting* writing) {
  while (writing->next < writing->frame.size()) {
    const PortWriteNow result = portWriteByteNow(port, writing->frame[writing->next]);
    if (result == PortWriteNow::Taken) {
      ++writing->next;
      writing->waitingForRoom = false;
      continue;
    }
    const uint32_t now = monotonicMillis();
    if (result == PortWriteNow::NoRoom && !writing->waitingForRoom) {
      writing->waitingForRoom = true;
      writing->roomSince = now;
    }
    if (result == PortWriteNow::NoRoom && static_cast<uint32_t>(now - writing->roomSince) < byteWriteTimeoutMillis())
      return FrameWriteStep::Later;
    portPurgeOutput(port);  // as writeFrameBytes: whole or not at all
    return FrameWriteStep::Failed;
  }
  return FrameWriteStep::Written;
}

bool portOutputDrained(PortHandle port) { return portOutputQueueCount(port) <= 0; }

FrameOutcome writeFrame(PortHandle port, const CommandFrame& frame, int32_t BaudRate) {
  FrameOutcome outcome{true, false};
  if (!writeFrameBytes(port, frame)) {
    outcome.written = false;
    return outcome;
  }

  // Wait until the driver has sent everything, but give up once the deadline
  // passes: a line held by flow control or an unplugged adapter must not
  // freeze the panel for good.
  // The clock wraps every 49.7 days: the unsigned difference is the time
  // passed across a wrap too.
  const uint32_t start = monotonicMillis();
  const uint32_t deadline = drainDeadlineMillis(BaudRate);
  for (;;) {
    if (portOutputDrained(port)) {
      outcome.drained = true;
      break;
    }
    if (static_cast<uint32_t>(monotonicMillis() - start) >= deadline) break;
  }
  return outcome;
}

void closeSerialLinkRestoring(const LineSettings& found) {
  if (appState.SerialLink != kNoPort) portRestoreLineSettings(appState.SerialLink, found);
  closeSerialLink();
}

void closeSerialLink() {
  if (appState.SerialLink != kNoPort) {
    portClose(appState.SerialLink);
    appState.SerialLink = kNoPort;
  }
}
