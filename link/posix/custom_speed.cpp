/*
 * Changes only the speed in the terminal's current termios2 settings, then reads them back, since
 * the driver may substitute another rate.
 */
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
  return customSpeedTaken(baud, taken.c_ospeed);
}

bool customSpeedTaken(uint32_t wanted, uint32_t reported) {
  // A reported 0, no speed, is 100 % off.
  const uint64_t off = reported > wanted ? uint64_t{reported} - wanted : uint64_t{wanted} - reported;
  // In 64 bits the product cannot overflow; for 9600 wanted, 192 off passes (9600 <= 9600) and 193
  // fails.
  return off * 50 <= wanted;  // off / wanted <= 1 / 50
}
