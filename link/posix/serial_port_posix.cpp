// The serial port over POSIX termios, for the command-line sender's native
// Linux build. The link's settings map onto termios: the line is made raw (no
// translation of the frame's bytes, no software flow control), 8 data bits,
// no parity, one stop bit, CTS flow control as the link asks, and DTR and RTS
// are dropped. A speed the driver does not take is a failure of the open.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/posix/custom_speed.h"
#include "link/posix/port_holder.h"
#include "link/posix/unix_device.h"
#include "link/serial_port.h"

static_assert(sizeof(termios) <= sizeof(LineSettings::driverBlock), "termios must fit the driver block");

namespace {

// Handles are descriptor + 1: descriptor 0 is valid, but 0 is kNoPort.
int descriptorOf(PortHandle port) { return static_cast<int>(port - 1); }

// Win32 codes the link uses in LineSettings.
constexpr uint8_t kOddParity = 1, kEvenParity = 2, kTwoStopBits = 2;

// Why the last failing call failed, in words: errno's text and, where one
// helps, a hint (kept until the next failure; the sender reads it at once).
std::string failureText;

bool failWith(const std::string& text) {
  failureText = text;
  return false;
}

bool failWithErrno(int code) { return failWith(std::strerror(code)); }

// Permission denied on a device: who may open it.
std::string permissionHint(const std::string& device) {
  struct stat info;
  if (::stat(device.c_str(), &info) != 0) return std::string();
  const group* owner = ::getgrgid(info.st_gid);
  if (owner == nullptr || info.st_gid == 0) return std::string();
  const std::string name = owner->gr_name;
  return " (" + device + " belongs to the group " + name + ": add yourself to it, sudo usermod -aG " + name +
         " $USER, then log in again)";
}

// What helps with a device that cannot be opened, after the system's words.
std::string openHint(int code, const std::string& device) {
  switch (code) {
    case ENOENT: return " (is the adapter plugged in? ls -l /dev/serial/by-id/)";
    case EISDIR: return ": a folder, not a serial port";
    case EACCES: return permissionHint(device);
    default: return std::string();
  }
}

// How long one one-byte write may wait for room, from the link's write
// time-outs; 0 waits as long as it takes (as Win32 does for zero time-outs).
int writeTimeoutMillis = 0;

struct StandardSpeed {
  uint32_t baud;
  speed_t code;
};
constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool standardSpeedCode(uint32_t baud, speed_t* code) {
  for (const StandardSpeed& s : kStandardSpeeds) {
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  }
  return false;
}

uint32_t baudOfCode(speed_t code) {
  for (const StandardSpeed& s : kStandardSpeeds) {
    if (s.code == code) return s.baud;
  }
  return 0;
}

bool setModemLines(int fd, int lines, bool on) {
  return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &lines) == 0;
}

}  // namespace

PortHandle portOpen(const char* devicePath) {
  const std::string device = unixDeviceFor(devicePath);
  if (device.empty()) {
    failWith("no such port (a Windows name is COM and a number from 1)");
    return kNoPort;
  }
  // Non-blocking, so that neither the open (carrier detect) nor a write on a
  // held line can hang; writes wait for room with their own time-out.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    failWith(std::strerror(code) + openHint(code, device));
    return kNoPort;
  }
  // Only a terminal is a serial port. For Win32's exclusive open, an advisory
  // lock: a port another sender holds is refused. (Not TIOCEXCL: a process
  // killed while holding it would leave the device closed to every other
  // user until the device's last close.)
  if (!::isatty(fd)) {
    failWith(std::string(std::strerror(ENOTTY)) + ": not a serial port");
    ::close(fd);
    return kNoPort;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    const std::string holder = code == EWOULDBLOCK ? portHolderOf(fd) : std::string();
    failWith(code == EWOULDBLOCK ? std::string(std::strerror(EBUSY)) + ": another program holds the port" +
                                       (holder.empty() ? "" : " (" + holder + ")")
                                 : std::string(std::strerror(code)));
    ::close(fd);
    return kNoPort;
  }
  return static_cast<PortHandle>(fd) + 1;
}

std::string portDeviceName(const char* devicePath) { return unixDeviceFor(devicePath); }

std::string portFailureText() { return failureText; }

bool portRestoreLineSettings(PortHandle port, const LineSettings& found) {
  termios line;
  std::memcpy(&line, found.driverBlock, sizeof line);
  if (::tcsetattr(descriptorOf(port), TCSADRAIN, &line) != 0) return failWithErrno(errno);
  return true;
}

bool portSetupQueues(PortHandle, uint32_t, uint32_t) { return true; }  // the kernel's queues are fixed

bool portGetLineSettings(PortHandle port, LineSettings* settings) {
  termios line;
  if (::tcgetattr(descriptorOf(port), &line) != 0) return failWithErrno(errno);
  std::memcpy(settings->driverBlock, &line, sizeof line);
  settings->BaudRate = baudOfCode(cfgetospeed(&line));
  switch (line.c_cflag & CSIZE) {
    case CS5: settings->ByteSize = 5; break;
    case CS6: settings->ByteSize = 6; break;
    case CS7: settings->ByteSize = 7; break;
    default: settings->ByteSize = 8; break;
  }
  settings->Parity = !(line.c_cflag & PARENB) ? kNoParity : (line.c_cflag & PARODD) ? kOddParity : kEvenParity;
  settings->StopBits = (line.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
  settings->fParity = (line.c_iflag & INPCK) != 0;
  settings->fOutxCtsFlow = (line.c_cflag & CRTSCTS) != 0;
  settings->fRtsControl = 1;  // termios has no RTS mode; RTS is set apart
  return true;
}

bool portSetLineSettings(PortHandle port, const LineSettings& settings) {
  const int fd = descriptorOf(port);
  // Zero, and the values a negative BaudRate becomes, are no speeds: B0 would
  // hang the line up.
  if (settings.BaudRate == 0 || settings.BaudRate > 0x7FFFFFFFu)
    return failWith("BaudRate " + std::to_string(static_cast<int32_t>(settings.BaudRate)) + " is no line speed");
  termios line;
  std::memcpy(&line, settings.driverBlock, sizeof line);
  ::cfmakeraw(&line);
  line.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  if (settings.fParity) line.c_iflag |= INPCK;
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (settings.ByteSize) {
    case 5: line.c_cflag |= CS5; break;
    case 6: line.c_cflag |= CS6; break;
    case 7: line.c_cflag |= CS7; break;
    case 8: line.c_cflag |= CS8; break;
    default: return false;
  }
  if (settings.Parity == kOddParity) line.c_cflag |= PARENB | PARODD;
  else if (settings.Parity == kEvenParity) line.c_cflag |= PARENB;
  else if (settings.Parity != kNoParity) return false;
  if (settings.StopBits == kTwoStopBits) line.c_cflag |= CSTOPB;
  else if (settings.StopBits != kOneStopBit) return false;
  if (settings.fOutxCtsFlow) line.c_cflag |= CRTSCTS;

  speed_t code = 0;
  const bool standard = standardSpeedCode(settings.BaudRate, &code);
  if (standard) {
    ::cfsetospeed(&line, code);
    ::cfsetispeed(&line, code);
  }
  if (::tcsetattr(fd, TCSANOW, &line) != 0) return failWithErrno(errno);
  const std::string speed = std::to_string(settings.BaudRate) + " baud";
  if (!standard && !setCustomSpeed(fd, settings.BaudRate)) return failWith("the driver does not take " + speed);

  // tcsetattr succeeds when any one change was made: read back what the driver
  // really took, and refuse the port when it is not what was asked.
  termios taken;
  if (::tcgetattr(fd, &taken) != 0) return failWithErrno(errno);
  const tcflag_t frameBits = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
  if ((taken.c_cflag & frameBits) != (line.c_cflag & frameBits))
    return failWith("the driver does not take 8 data bits, no parity, one stop bit");
  if (standard && cfgetospeed(&taken) != code) return failWith("the driver does not take " + speed);
  if (settings.fRtsControl == kRtsControlDisable) setModemLines(fd, TIOCM_RTS, false);  // a pty has no RTS
  return true;
}

bool portSetTimeouts(PortHandle, const PortTimeouts& timeouts) {
  writeTimeoutMillis = static_cast<int>(timeouts.WriteTotalTimeoutMultiplier + timeouts.WriteTotalTimeoutConstant);
  return true;
}

bool portClearDtr(PortHandle port) { return setModemLines(descriptorOf(port), TIOCM_DTR, false); }

bool portWriteByte(PortHandle port, uint8_t byte) {
  const int fd = descriptorOf(port);
  const uint32_t start = monotonicMillis();
  for (;;) {
    const ssize_t n = ::write(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return failWithErrno(errno);  // the device is gone, for instance
    int wait = -1;
    if (writeTimeoutMillis > 0) {
      const uint32_t passed = static_cast<uint32_t>(monotonicMillis() - start);
      if (passed >= static_cast<uint32_t>(writeTimeoutMillis))
        return failWith("no room in the driver's queue within " + std::to_string(writeTimeoutMillis) + " ms");
      wait = static_cast<int>(static_cast<uint32_t>(writeTimeoutMillis) - passed);
    }
    pollfd pfd{fd, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, wait);
    if (ready < 0 && errno != EINTR) return failWithErrno(errno);
    if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
      return failWith(std::string(std::strerror(EIO)) + ": the line hung up");
  }
}

PortWriteNow portWriteByteNow(PortHandle port, uint8_t byte) {
  for (;;) {
    const ssize_t n = ::write(descriptorOf(port), &byte, 1);
    if (n == 1) return PortWriteNow::Taken;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      failWithErrno(errno);
      return PortWriteNow::Failed;
    }
    return PortWriteNow::NoRoom;
  }
}

int32_t portOutputQueueCount(PortHandle port) {
  int count = 0;
  if (::ioctl(descriptorOf(port), TIOCOUTQ, &count) != 0) return -1;
  return count;
}

bool portPurgeOutput(PortHandle port) { return ::tcflush(descriptorOf(port), TCOFLUSH) == 0; }

void portClose(PortHandle port) { ::close(descriptorOf(port)); }

uint32_t monotonicMillis() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // Kept to 32 bits as the seam says: callers compare differences.
  return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}
