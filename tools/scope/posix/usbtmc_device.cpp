// The Linux kernel's USBTMC driver: one write() a command, one read() an
// answer (the driver asks the device for it and waits its own time-out).
#include <errno.h>
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "tools/scope/usbtmc_device.h"

std::intptr_t usbtmcOpen(const std::string& path, uint32_t timeoutMillis, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  unsigned int timeout = timeoutMillis;
  ::ioctl(fd, USBTMC_IOCTL_SET_TIMEOUT, &timeout);  // a device file of another kind keeps its own
  return fd;
}

bool usbtmcWrite(std::intptr_t device, const std::string& message, std::string* reason) {
  std::size_t done = 0;
  while (done < message.size()) {
    const ssize_t wrote = ::write(static_cast<int>(device), message.data() + done, message.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      *reason = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

int usbtmcRead(std::intptr_t device, char* buffer, int size, std::string* reason) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(device), buffer, static_cast<std::size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && errno == EINTR) continue;  // Ctrl+C: the query in flight ends first
    if (got < 0 && errno == ETIMEDOUT) return 0;
    *reason = got == 0 ? "the device gave no answer" : std::strerror(errno);
    return -1;
  }
}

void usbtmcClose(std::intptr_t device) { ::close(static_cast<int>(device)); }
