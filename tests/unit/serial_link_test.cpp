// The serial link against a fake port: the order of platform calls, which
// failures end the open, the frame written byte by byte, the bounded drain.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "tests/fakes/fake_platform.h"

namespace {

class SerialLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    resetFakePlatform();
    resetAppState();
    std::memcpy(appState.PortName.text, "COM1", 4);
    appState.BaudRate = 9600;
    appState.FreqStep = 2000000.0 / 4294967296.0;
    // A driver record with recognisable values in every field the link keeps.
    std::memset(fake.driverLine.driverBlock, 0xA5, sizeof fake.driverLine.driverBlock);
    fake.driverLine.BaudRate = 115200;
    fake.driverLine.ByteSize = 7;
    fake.driverLine.Parity = 2;
    fake.driverLine.StopBits = 2;
    fake.driverLine.fParity = false;
    fake.driverLine.fOutxCtsFlow = true;
    fake.driverLine.fRtsControl = 1;
  }

  bool open() { return openSerialLink(); }

  static std::vector<std::string> portCalls() { return callsStartingWith("port"); }
};

TEST_F(SerialLinkTest, OpensAndConfiguresInOrder) {
  ASSERT_TRUE(open());
  EXPECT_EQ(portCalls(), (std::vector<std::string>{"portOpen \\\\.\\COM1", "portSetupQueues 256 256",
                                                   "portGetLineSettings", "portSetLineSettings",
                                                   "portSetTimeouts", "portClearDtr"}));
  EXPECT_EQ(appState.SerialLink, kFakePort);
  EXPECT_TRUE(fake.errorBoxes.empty());

  const LineSettings& set = fake.lastSetLine;
  EXPECT_EQ(set.BaudRate, 9600u);
  EXPECT_EQ(set.ByteSize, 8);
  EXPECT_EQ(set.Parity, kNoParity);
  EXPECT_EQ(set.StopBits, kOneStopBit);
  EXPECT_TRUE(set.fParity);
  EXPECT_FALSE(set.fOutxCtsFlow);
  EXPECT_EQ(set.fRtsControl, kRtsControlDisable);
  // Every field the link does not name goes back as the driver reported it.
  EXPECT_EQ(std::memcmp(set.driverBlock, fake.driverLine.driverBlock, sizeof set.driverBlock), 0);

  const PortTimeouts& t = fake.lastTimeouts;
  EXPECT_EQ(t.ReadIntervalTimeout, 100u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 10u);
}

TEST_F(SerialLinkTest, BaudRatePassesUnchecked) {
  appState.BaudRate = -5;
  ASSERT_TRUE(open());
  EXPECT_EQ(fake.lastSetLine.BaudRate, static_cast<uint32_t>(-5));
}

struct OpenFailure {
  const char* name;
  bool openFails, getFails, setFails;
  std::vector<std::string> calls;
};

class SerialOpenFailureTest : public SerialLinkTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(SerialOpenFailureTest, FailsAndHoldsNoPort) {
  const OpenFailure& f = GetParam();
  fake.portOpenFails = f.openFails;
  fake.getLineFails = f.getFails;
  fake.setLineFails = f.setFails;
  ASSERT_FALSE(open());
  EXPECT_EQ(portCalls(), f.calls);
  EXPECT_EQ(appState.SerialLink, kNoPort);
  EXPECT_TRUE(fake.errorBoxes.empty()) << "the controller tells the user, not the link";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SerialOpenFailureTest,
    testing::Values(
        OpenFailure{"Open", true, false, false, {"portOpen \\\\.\\COM1"}},
        OpenFailure{"GetState", false, true, false,
                    {"portOpen \\\\.\\COM1", "portSetupQueues 256 256", "portGetLineSettings", "portClose"}},
        OpenFailure{"SetState", false, false, true,
                    {"portOpen \\\\.\\COM1", "portSetupQueues 256 256", "portGetLineSettings",
                     "portSetLineSettings", "portClose"}}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

// Failures the link does not rely on: the queue sizes, the time-outs and the
// DTR clearing. The open goes on through every step and the port is held.
TEST_F(SerialLinkTest, IgnoredStepFailuresLeaveTheLinkOpen) {
  bool FakePlatform::*const failures[] = {&FakePlatform::setupQueuesFails, &FakePlatform::setTimeoutsFails,
                                          &FakePlatform::clearDtrFails};
  for (bool FakePlatform::*failure : failures) {
    resetFakePlatform();
    appState.SerialLink = kNoPort;
    fake.*failure = true;
    ASSERT_TRUE(open());
    EXPECT_EQ(portCalls(), (std::vector<std::string>{"portOpen \\\\.\\COM1", "portSetupQueues 256 256",
                                                     "portGetLineSettings", "portSetLineSettings",
                                                     "portSetTimeouts", "portClearDtr"}));
    EXPECT_EQ(appState.SerialLink, kFakePort);
    sendFrequency(1, 1000);
    EXPECT_EQ(fake.bytesWritten, (std::vector<uint8_t>{0x03, 0x9C, 0xC4, 0x20, 0x00}));
  }
}

// PortName as loadSettings leaves it: the name NUL-filled to the end.
void holdPortName(const std::string& name, bool tooLong) {
  std::memset(appState.PortName.text, 0, sizeof appState.PortName.text);
  std::memcpy(appState.PortName.text, name.data(), name.size());
  appState.PortName.tooLong = tooLong;
}

TEST_F(SerialLinkTest, ThePortIsOpenedByItsWholeName) {
  const std::string longest(kPortNameMaxLength, 'P');
  struct Case {
    std::string name;
    std::string path;
  } const cases[] = {
      {"COM7", "\\\\.\\COM7"},
      {"COM", "\\\\.\\COM"},
      {"", "\\\\.\\"},
      {"COM12", "\\\\.\\COM12"},
      {"COM256", "\\\\.\\COM256"},
      {longest, "\\\\.\\" + longest},  // every character held, the last one too
      // already in the device namespace: not put there twice
      {"\\\\.\\COM12", "\\\\.\\COM12"},
      {"\\\\.\\", "\\\\.\\"},
      // only the whole prefix counts
      {"\\\\COM12", "\\\\.\\\\\\COM12"},
      {".\\COM12", "\\\\.\\.\\COM12"},
  };
  for (const Case& c : cases) {
    SetUp();
    holdPortName(c.name, false);
    fake.portOpenFails = true;
    ASSERT_FALSE(open());
    EXPECT_EQ(fake.calls, std::vector<std::string>{"portOpen " + c.path}) << c.name;
    EXPECT_EQ(serialPortName(), c.name);
    EXPECT_FALSE(serialPortNameTooLong());
  }
}

TEST_F(SerialLinkTest, ANameTooLongIsNeverOpened) {
  holdPortName(std::string(kPortNameMaxLength, 'P'), true);
  EXPECT_FALSE(open());
  EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
  EXPECT_EQ(appState.SerialLink, kNoPort);
  EXPECT_EQ(serialPortName(), std::string(kPortNameMaxLength, 'P'));
  EXPECT_TRUE(serialPortNameTooLong());
}

TEST_F(SerialLinkTest, SendWritesFiveSingleBytesAndStoresTheWord) {
  ASSERT_TRUE(open());
  fake.calls.clear();
  sendFrequency(1, 1000);
  EXPECT_EQ(portCalls(), (std::vector<std::string>{"portWriteByte 03", "portWriteByte 9C", "portWriteByte C4",
                                                   "portWriteByte 20", "portWriteByte 00"}));
  EXPECT_EQ(appState.TuningWord1, 2147484);
  EXPECT_EQ(appState.TuningWord2, 0);

  sendFrequency(2, 2000000);  // 2^32 is kept whole in the state; the frame carries its low 32 bits
  EXPECT_EQ(appState.TuningWord2, 4294967296LL);
  EXPECT_EQ(fake.bytesWritten,
            (std::vector<uint8_t>{0x03, 0x9C, 0xC4, 0x20, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(SerialLinkTest, DrainAsksUntilTheQueueIsEmpty) {
  ASSERT_TRUE(open());
  fake.queueAnswers = {5, 4, 3, 1, 0, 7};
  sendFrequency(1, 1000);
  EXPECT_EQ(fake.queueQueries, 5);  // stops at the first 0; the 7 is never asked for
}

TEST_F(SerialLinkTest, NegativeQueueCountEndsTheWait) {
  ASSERT_TRUE(open());
  fake.queueAnswers = {3, -1, 9};
  sendFrequency(2, 1000);
  EXPECT_EQ(fake.queueQueries, 2);
}

TEST_F(SerialLinkTest, DrainGivesUpAtTheDeadlineWhenTheQueueNeverEmpties) {
  ASSERT_TRUE(open());
  fake.queueForever = 5;
  fake.clockStepMillis = 3;
  // From well before the clock's wrap to just before it, and across it.
  for (uint32_t startMillis : {0u, 0xFFFFFFFFu - 200u, 0xFFFFFFFFu - 2u}) {
    fake.clockMillis = startMillis;
    const uint32_t before = fake.clockMillis;
    sendFrequency(1, 1000);
    const uint32_t waited = fake.clockMillis - before;
    const uint32_t bound = drainDeadlineMillis(9600);
    EXPECT_GE(waited, bound) << "clock from " << startMillis;
    EXPECT_LE(waited, bound + 2 * fake.clockStepMillis) << "clock from " << startMillis;
  }
  EXPECT_EQ(fake.bytesWritten.size(), 15u);
  EXPECT_TRUE(fake.errorBoxes.empty());  // nothing reported
}

// The outcome the command-line sender reports. At the first byte the driver
// does not take, the rest of the frame is never written and the driver's
// queue is taken back, before any look at the queue: a frame with a hole, or
// a piece of one that went out later, would make the generator read the next
// frame's bytes as the missing ones. A queue that never empties is told apart
// from one that does.
TEST_F(SerialLinkTest, WriteFrameTellsWhatBecameOfTheFrame) {
  const std::vector<std::string> wholeFrame{"portWriteByte 03", "portWriteByte 9C", "portWriteByte C4",
                                            "portWriteByte 20", "portWriteByte 00"};
  struct Case {
    const char* name;
    int failWriteNumber;
    bool purgeFails;
    std::deque<int32_t> queueAnswers;
    int32_t queueForever;
    bool written, drained;
    std::vector<std::string> calls;
    std::vector<uint8_t> taken;  // what the driver took
    int queueQueries;  // -1: as many as the deadline allows
  } cases[] = {
      {"whole and drained", 0, false, {5, 3, 0}, 0, true, true, wholeFrame, {0x03, 0x9C, 0xC4, 0x20, 0x00}, 3},
      {"first byte refused", 1, false, {5, 0}, 0, false, false, {"portWriteByte 03", "portPurgeOutput"}, {}, 0},
      {"third byte refused", 3, false, {5, 0}, 0, false, false,
       {"portWriteByte 03", "portWriteByte 9C", "portWriteByte C4", "portPurgeOutput"}, {0x03, 0x9C}, 0},
      {"last byte refused", 5, false, {5, 0}, 0, false, false,
       {"portWriteByte 03", "portWriteByte 9C", "portWriteByte C4", "portWriteByte 20", "portWriteByte 00",
        "portPurgeOutput"},
       {0x03, 0x9C, 0xC4, 0x20}, 0},
      {"third byte refused, and the purge fails too", 3, true, {5, 0}, 0, false, false,
       {"portWriteByte 03", "portWriteByte 9C", "portWriteByte C4", "portPurgeOutput"}, {0x03, 0x9C}, 0},
      {"queue never empties", 0, false, {}, 5, true, false, wholeFrame, {0x03, 0x9C, 0xC4, 0x20, 0x00}, -1},
  };
  const CommandFrame frame{0x03, 0x9C, 0xC4, 0x20, 0x00};
  for (const Case& c : cases) {
    ASSERT_TRUE(open());
    fake.calls.clear();
    fake.bytesWritten.clear();
    fake.writeCalls = 0;
    fake.failWriteNumber = c.failWriteNumber;
    fake.purgeFails = c.purgeFails;
    fake.queueAnswers = c.queueAnswers;
    fake.queueForever = c.queueForever;
    fake.queueQueries = 0;
    const FrameOutcome outcome = writeFrame(kFakePort, frame, 9600);
    EXPECT_EQ(outcome.written, c.written) << c.name;
    EXPECT_EQ(outcome.drained, c.drained) << c.name;
    EXPECT_EQ(portCalls(), c.calls) << c.name;
    EXPECT_EQ(fake.bytesWritten, c.taken) << c.name;
    if (c.queueQueries >= 0) {
      EXPECT_EQ(fake.queueQueries, c.queueQueries) << c.name;
    }
  }
}

// TuningWord1 and TuningWord2 hold the last word whose frame went out whole:
// a frame cut short, or one still in the driver when the wait gave up, leaves
// the word of the frame before it. The frames themselves are made as always.
TEST_F(SerialLinkTest, TheStoredWordIsTheLastOneSentWhole) {
  struct Case {
    const char* name;
    int failingByte;  // of the frame, from 1; 0: none
    int32_t queueForever;
    bool stored;
  } const cases[] = {
      {"whole", 0, 0, true},
      {"second byte refused", 2, 0, false},
      {"last byte refused", 5, 0, false},
      {"still in the driver at the deadline", 0, 5, false},
  };
  ASSERT_TRUE(open());
  for (int channel : {1, 2}) {
    int64_t& stored = channel == 1 ? appState.TuningWord1 : appState.TuningWord2;
    for (const Case& c : cases) {
      fake.queueForever = 0;
      fake.failWriteNumber = 0;
      sendFrequency(channel, 1000);  // whole: 2147484
      ASSERT_EQ(stored, 2147484) << c.name;
      fake.bytesWritten.clear();
      fake.failWriteNumber = c.failingByte == 0 ? 0 : fake.writeCalls + c.failingByte;
      fake.queueForever = c.queueForever;
      sendFrequency(channel, 2000);  // 4294967
      EXPECT_EQ(stored, c.stored ? 4294967 : 2147484) << "channel " << channel << ": " << c.name;
      EXPECT_EQ(fake.bytesWritten.size(), static_cast<size_t>(c.failingByte == 0 ? 5 : c.failingByte - 1)) << c.name;
    }
  }
}

// The wait must cover what the five bytes take on the line (ten bit times
// each), with room to spare, at every speed a line can run at; only speeds no
// line runs at get a short fixed bound.
TEST(DrainDeadline, NeverCutsAHealthyLineShort) {
  const int32_t speeds[] = {1, 20, 24, 50, 110, 300, 1200, 9600, 115200, 921600, 2147483647,
                            0, -1, -9600, INT32_MIN};
  for (int32_t baud : speeds) {
    const double deadline = drainDeadlineMillis(baud);
    if (baud > 0) {
      const double frameMillis = 50.0 * 1000.0 / baud;
      EXPECT_GE(deadline, frameMillis + 500.0) << "baud " << baud;
      EXPECT_LE(deadline, 2.0 * frameMillis + 501.0) << "baud " << baud;  // no needless freeze on a stuck line
    } else {
      EXPECT_GT(deadline, 0.0) << "baud " << baud;
      EXPECT_LE(deadline, 2000.0) << "baud " << baud;
    }
  }
  EXPECT_LE(drainDeadlineMillis(9600), 600u);  // a stuck line at the usual speed holds the panel briefly
}

TEST_F(SerialLinkTest, CloseReleasesThePortOnce) {
  ASSERT_TRUE(open());
  closeSerialLink();
  closeSerialLink();
  EXPECT_EQ(callsStartingWith("portClose").size(), 1u);
  EXPECT_EQ(appState.SerialLink, kNoPort);
}

// The sender puts the line back as it found it: the record read before any
// change, whole, and only then the close.
TEST_F(SerialLinkTest, TheLineSettingsFoundGoBackWholeBeforeTheClose) {
  LineSettings found{};
  ASSERT_TRUE(openSerialLinkKeeping("/dev/ttyUSB0", &found));
  EXPECT_EQ(callsStartingWith("portOpen"), std::vector<std::string>{"portOpen /dev/ttyUSB0"});
  EXPECT_EQ(found.BaudRate, 115200u);
  EXPECT_EQ(std::memcmp(found.driverBlock, fake.driverLine.driverBlock, sizeof found.driverBlock), 0);
  closeSerialLinkRestoring(found);
  const std::vector<std::string> calls = portCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "portRestoreLineSettings");
  EXPECT_EQ(calls.back(), "portClose");
  EXPECT_EQ(fake.restoredLine.BaudRate, 115200u);
  EXPECT_EQ(fake.restoredLine.ByteSize, 7);
  EXPECT_EQ(std::memcmp(fake.restoredLine.driverBlock, fake.driverLine.driverBlock, sizeof found.driverBlock), 0);
  EXPECT_EQ(appState.SerialLink, kNoPort);
  closeSerialLinkRestoring(found);  // nothing open: nothing to put back
  EXPECT_EQ(callsStartingWith("portRestoreLineSettings").size(), 1u);
}

}  // namespace
