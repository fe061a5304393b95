// The termios port's two plain rules: which Linux device a device path names,
// and which speed a driver reports back is close enough to the one asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "link/posix/custom_speed.h"
#include "link/posix/port_holder.h"
#include "link/posix/unix_device.h"

namespace {

TEST(UnixDeviceTest, ComPortsAreTheSerialDevicesWineGivesThemByDefault) {
  struct Case {
    const char* path;
    const char* device;  // "" for no device
  } const cases[] = {
      {"\\\\.\\COM1", "/dev/ttyS0"},
      {"\\\\.\\com3", "/dev/ttyS2"},
      {"\\\\.\\COM9", "/dev/ttyS8"},
      {"\\\\.\\COM10", "/dev/ttyS9"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"\\\\.\\COM256", "/dev/ttyS255"},
      {"\\\\.\\COM1000", "/dev/ttyS999"},
      {"\\\\.\\COM10001", "/dev/ttyS10000"},
      {"\\\\.\\COM4294967295", "/dev/ttyS4294967294"},
      // Names that are no COM port of a number, or another port's number.
      {"\\\\.\\COM4294967296", ""},
      {"\\\\.\\COM99999999999999999999999", ""},
      {"\\\\.\\COM0", ""},
      {"\\\\.\\COM01", ""},
      {"\\\\.\\COM", ""},
      {"\\\\.\\COM1 ", ""},
      {"\\\\.\\COM1x", ""},
      {"\\\\.\\COM-1", ""},
      {"\\\\.\\CNCA0", ""},
      {"\\\\.\\", ""},
      // A path of its own is taken as it is.
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/tmp/gen-line", "/tmp/gen-line"},
  };
  for (const Case& c : cases) EXPECT_EQ(unixDeviceFor(c.path), c.device) << c.path;
}

TEST(CustomSpeedTest, AReportedSpeedWithinTwoPerCentIsTaken) {
  struct Case {
    uint32_t wanted;
    uint32_t reported;
    bool taken;
  } const cases[] = {
      {250000, 250000, true},   // exact
      {250000, 254750, true},   // 1.9 % above
      {250000, 245250, true},   // 1.9 % below
      {250000, 255000, true},   // 2 % above, the edge
      {250000, 245000, true},   // 2 % below, the edge
      {250000, 255001, false},  // just past it, above
      {250000, 244999, false},  // and below
      {250000, 262500, false},  // 5 % above
      {250000, 237500, false},  // 5 % below
      {250000, 275000, false},  // 10 % above
      {250000, 225000, false},  // 10 % below
      {250000, 0, false},       // no speed
      {31250, 31840, true},     // MIDI's speed, 1.9 % above
      {31250, 30650, true},     // and below
      {31250, 32813, false},    // 5 % above
      {31250, 29688, false},    // and below
      {100, 102, true},
      {100, 103, false},
      {1, 1, true},
      {1, 2, false},
      {1, 0, false},
      {4000000000u, 4080000000u, true},  // large speeds do not overflow
      {4000000000u, 4294967295u, false},
      {4000000000u, 3919999999u, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(customSpeedTaken(c.wanted, c.reported), c.taken) << c.wanted << " reported as " << c.reported;
  }
}

// The holder of a port is the first lock of the flock kind on its device's
// file; a waiter, a POSIX lock or a lock on another file is not.
TEST(PortHolderTest, TheHolderIsTheFlockOnTheDevicesFile) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 300 00:1a:3 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 400 00:1a:4 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 401 00:1a:3 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 500 103:1a:3 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 600 00:1a:3 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 700 00:1a:3 0 EOF\n";
  EXPECT_EQ(flockHolderIn(locks, 0x00, 0x1a, 3), 600);
  EXPECT_EQ(flockHolderIn(locks, 0x00, 0x1a, 4), 400);
  EXPECT_EQ(flockHolderIn(locks, 0x103, 0x1a, 3), 500);
  EXPECT_EQ(flockHolderIn(locks, 0x00, 0x1a, 30), 0);
  EXPECT_EQ(flockHolderIn(locks, 0x00, 0x1b, 3), 0);
  EXPECT_EQ(flockHolderIn("", 0, 0x1a, 3), 0);
  EXPECT_EQ(flockHolderIn("1: FLOCK ADVISORY WRITE x 00:1a:3 0 EOF\n", 0, 0x1a, 3), 0);
}

}  // namespace
