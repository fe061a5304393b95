// The termios port on a real pty whose far end reads nothing until the line
// is full: the frame that no longer fits is taken back with what the driver
// still held, so the far end gets nothing of it later, and the next frame
// arrives alone and whole. Linked with the real port, not the fake.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "link/command_frame.h"
#include "link/serial_link.h"

namespace {

// Everything the far end can read now, without waiting for more.
std::vector<uint8_t> readAll(int master) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return bytes;  // EAGAIN: nothing more there
    }
  }
}

class PtyLine : public testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0) << "no pty here: " << std::strerror(errno);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    const char* name = ::ptsname(master_);
    ASSERT_NE(name, nullptr);
    resetAppState();
    appState.BaudRate = 9600;
    ASSERT_TRUE(openSerialLinkAt(name)) << name;
  }
  void TearDown() override {
    closeSerialLink();
    if (master_ >= 0) ::close(master_);
  }

  int master_ = -1;
};

TEST_F(PtyLine, AFrameThatNoLongerFitsIsTakenBackWithWhatTheDriverHeld) {
  // Frames with a counter in them, so that every byte on the line tells
  // where it stands in the stream.
  std::vector<uint8_t> stream;  // every byte the driver took, in order
  FrameOutcome outcome{true, true};
  uint32_t count = 0;
  for (; count < 1000000 && outcome.written; ++count) {
    const CommandFrame frame = buildCommandFrame(1, count);
    outcome = writeFrame(appState.SerialLink, frame, appState.BaudRate);
    if (outcome.written) stream.insert(stream.end(), frame.begin(), frame.end());
  }
  ASSERT_FALSE(outcome.written) << "the pty took " << stream.size() << " bytes and never refused one";
  EXPECT_FALSE(outcome.drained);

  // What reaches the far end now is a start of the stream, never a byte of
  // the refused frame; and most of what the driver took is gone: only what
  // the far end's own line discipline had already taken in (a pty's read
  // buffer, 4 KiB) is left of it. Without the purge all of it would come.
  const std::vector<uint8_t> left = readAll(master_);
  std::printf("the driver took %zu bytes; %zu reached the far end\n", stream.size(), left.size());
  constexpr std::size_t kReadBuffer = 4096;  // N_TTY_BUF_SIZE
  ASSERT_GT(stream.size(), 2 * kReadBuffer) << "the pty's queue is smaller than assumed";
  EXPECT_LE(left.size(), kReadBuffer) << "of " << stream.size() << " bytes taken";
  ASSERT_LE(left.size(), stream.size());
  EXPECT_TRUE(std::equal(left.begin(), left.end(), stream.begin())) << "the far end got bytes out of order";

  // The line is free again: the next frame is taken whole and is all that
  // comes.
  const CommandFrame next = buildCommandFrame(2, 0x12345678);
  const FrameOutcome again = writeFrame(appState.SerialLink, next, appState.BaudRate);
  EXPECT_TRUE(again.written);
  EXPECT_TRUE(again.drained);
  std::vector<uint8_t> arrived;
  for (int tries = 0; tries < 200 && arrived.size() < 5; ++tries) {
    const std::vector<uint8_t> more = readAll(master_);
    arrived.insert(arrived.end(), more.begin(), more.end());
    if (arrived.size() < 5) ::usleep(5000);
  }
  EXPECT_EQ(arrived, std::vector<uint8_t>(next.begin(), next.end()));
}

}  // namespace
