#include "link/posix/custom_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

bool setCustomSpeed(int fd, uint32_t baud) {
  termios2 line;
  if (ioctl(fd, TCGETS2, &line) != 0) return false;
  line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  line.c_ospeed = baud;
  line.c_ispeed = baud;
  if (ioctl(fd, TCSETS2, &line) != 0) return false;
  termios2 taken;
  if (ioctl(fd, TCGETS2, &taken) != 0) return false;
  const uint64_t got = taken.c_ospeed;
  const uint64_t wanted = baud;
  const uint64_t off = got > wanted ? got - wanted : wanted - got;
  return got != 0 && off * 50 <= wanted;
}
