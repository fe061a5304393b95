// How the virtual generator describes the line settings it sees.
#include "tools/virtual-generator/line_settings.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// PARENB turns parity on, even by itself and odd with PARODD. CMSPAR makes the parity bit
// constant: mark with PARODD, space without.
TEST(LineSettings, DescribesSpeedDataParityAndStop) {
  struct Case {
    speed_t speed;
    tcflag_t cflag;
    const char* text;
  } cases[] = {
      {B9600, CS8, "line speed=9600 data=8 parity=none stop=1"},
      {B115200, CS7 | PARENB | CSTOPB, "line speed=115200 data=7 parity=even stop=2"},
      {B4800, CS5 | PARENB | PARODD, "line speed=4800 data=5 parity=odd stop=1"},
      {B38400, CS6 | PARENB | PARODD | CMSPAR, "line speed=38400 data=6 parity=mark stop=1"},
      {B1200, CS8 | PARENB | CMSPAR, "line speed=1200 data=8 parity=space stop=1"},
      {B4000000, CS8, "line speed=4000000 data=8 parity=none stop=1"},
      {B0, CS8, "line speed=0 data=8 parity=none stop=1"},
  };
  for (const Case& c : cases) {
    struct termios line {};
    cfmakeraw(&line);
    // cfmakeraw has set CS8, so the old size bits must go first: CS7 or-ed onto CS8 would still
    // read as 8 data bits.
    line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | c.cflag;
    cfsetspeed(&line, c.speed);
    EXPECT_EQ(describeLine(line), c.text);
  }
  speed_t code;
  EXPECT_TRUE(speedCodeOf(19200, &code));
  EXPECT_EQ(code, static_cast<speed_t>(B19200));
  EXPECT_FALSE(speedCodeOf(12345, &code));
  // A speed of 0 can be described, as the B0 case shows, but cannot be looked up as a rate.
  EXPECT_FALSE(speedCodeOf(0, &code));
}

// OPOST is the master switch for the other output flags. ONLCR would send 0A as 0D 0A, and that
// extra byte would put five-byte frames out of step.
TEST(LineSettings, NamesOutputTranslationsThatWouldChangeBytes) {
  struct termios line {};
  cfmakeraw(&line);
  EXPECT_EQ(outputTranslations(line), "");
  line.c_oflag = OPOST;
  EXPECT_EQ(outputTranslations(line), "") << "OPOST alone changes nothing";
  line.c_oflag = OPOST | ONLCR | OCRNL;
  EXPECT_EQ(outputTranslations(line), "opost onlcr ocrnl");
  line.c_oflag = ONLCR;
  EXPECT_EQ(outputTranslations(line), "") << "without OPOST nothing is translated";
}

}  // namespace
