// wavedesk-send's sweeps: which frequencies, in which order, when; the frame
// time a dwell must cover; and the run itself on the fake port and a fake
// clock: absolute deadlines, a stop after a whole frame, a line that fails.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/tuning_word.h"
#include "tests/fakes/fake_platform.h"
#include "tools/send/frame_sending.h"
#include "tools/send/sweep_clock.h"
#include "tools/send/sweep_plan.h"

// ---- a fake of the sender's clock and stop request ------------------------
namespace {
struct FakeSweepClock {
  uint64_t now = 1000000;                 // microseconds
  std::vector<uint64_t> waitedFor;        // every due time asked for
  std::vector<uint64_t> lateness;         // by how much wait k overshoots (default 0)
  uint64_t stopAfterWaits = UINT64_MAX;   // the stop comes during this wait
  bool stop = false;
} sweepClock;
}  // namespace

void watchForStopRequest() {}
bool stopRequested() { return sweepClock.stop; }
uint64_t clockMicros() { return sweepClock.now; }
bool waitUntilMicros(uint64_t due) {
  const std::size_t k = sweepClock.waitedFor.size();
  sweepClock.waitedFor.push_back(due);
  if (k == sweepClock.stopAfterWaits) {
    sweepClock.stop = true;
    return false;
  }
  const uint64_t late = k < sweepClock.lateness.size() ? sweepClock.lateness[k] : 0;
  if (sweepClock.now < due) sweepClock.now = due;
  sweepClock.now += late;
  return true;
}

namespace {

std::vector<int32_t> pointsOf(const SweepPlan& plan) {
  std::vector<int32_t> points;
  for (uint64_t k = 0; k < plan.count; ++k) points.push_back(sweepPoint(plan, k));
  return points;
}

struct LinearCase {
  int32_t start, stop, step;
  std::vector<int32_t> points;
};

TEST(SweepPlan, LinearStepsFromStartToTheLastThatDoesNotPassStop) {
  const LinearCase cases[] = {
      {1000, 2000, 250, {1000, 1250, 1500, 1750, 2000}},
      {2000, 1000, -250, {2000, 1750, 1500, 1250, 1000}},
      {0, 10, 3, {0, 3, 6, 9}},
      {10, 0, -4, {10, 6, 2}},
      {-1000, 1000, 1000, {-1000, 0, 1000}},
      {5, 5, 1, {5}},
      {5, 5, -7, {5}},
      {INT32_MIN, INT32_MAX, INT32_MAX, {INT32_MIN, -1, INT32_MAX - 1}},
  };
  for (const LinearCase& c : cases) {
    SweepPlan plan;
    std::string error;
    ASSERT_TRUE(planLinearSweep(c.start, c.stop, c.step, &plan, &error)) << error;
    EXPECT_EQ(pointsOf(plan), c.points) << c.start << " to " << c.stop << " by " << c.step;
  }
  SweepPlan whole;
  std::string error;
  ASSERT_TRUE(planLinearSweep(INT32_MIN, INT32_MAX, 1, &whole, &error));
  EXPECT_EQ(whole.count, 4294967296u);  // not held as a list
  EXPECT_EQ(sweepPoint(whole, whole.count - 1), INT32_MAX);
}

TEST(SweepPlan, RefusesAStepOfZeroOrOfTheWrongSign) {
  struct Case {
    int32_t start, stop, step;
    const char* message;
  } const cases[] = {
      {1000, 2000, 0, "STEP is 0"},   {5, 5, 0, "STEP is 0"},
      {1000, 2000, -100, "STEP -100 leads away from STOP"},
      {2000, 1000, 100, "STEP 100 leads away from STOP"},
      {INT32_MIN, INT32_MAX, -1, "STEP -1 leads away"},
  };
  for (const Case& c : cases) {
    SweepPlan plan;
    std::string error;
    EXPECT_FALSE(planLinearSweep(c.start, c.stop, c.step, &plan, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

struct LogCase {
  int32_t start, stop;
  uint32_t perDecade;
  std::vector<int32_t> points;
};

TEST(SweepPlan, LogarithmicPointsPerDecadeMeetEveryDecadeExactly) {
  const LogCase cases[] = {
      {1, 100, 3, {1, 2, 5, 10, 22, 46, 100}},
      {100, 1000, 10, {100, 126, 158, 200, 251, 316, 398, 501, 631, 794, 1000}},
      {1000, 100, 10, {1000, 794, 631, 501, 398, 316, 251, 200, 158, 126, 100}},
      {1, 10, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // points that round alike are sent once
      {20, 1000, 1, {20, 200}},                         // 2000 would pass STOP
      {7, 7, 4, {7}},
  };
  for (const LogCase& c : cases) {
    SweepPlan plan;
    std::string error;
    ASSERT_TRUE(planLogSweep(c.start, c.stop, c.perDecade, &plan, &error)) << error;
    EXPECT_EQ(pointsOf(plan), c.points) << c.start << " to " << c.stop << ", " << c.perDecade << " per decade";
  }
  SweepPlan plan;
  std::string error;
  ASSERT_TRUE(planLogSweep(10, 1000000000, 7, &plan, &error));
  ASSERT_EQ(plan.count, 8u * 7 + 1);
  for (uint64_t decade = 0; decade <= 8; ++decade) {
    int64_t power = 10;
    for (uint64_t d = 0; d < decade; ++d) power *= 10;
    EXPECT_EQ(sweepPoint(plan, decade * 7), power) << "decade " << decade;
  }
  for (uint64_t k = 1; k < plan.count; ++k) EXPECT_LT(sweepPoint(plan, k - 1), sweepPoint(plan, k));
}

TEST(SweepPlan, LogarithmicNeedsFrequenciesAboveZero) {
  const int32_t bad[][2] = {{0, 1000}, {1000, 0}, {-10, 1000}, {10, -1000}};
  for (const auto& b : bad) {
    SweepPlan plan;
    std::string error;
    EXPECT_FALSE(planLogSweep(b[0], b[1], 10, &plan, &error));
    EXPECT_NE(error.find("above 0 Hz"), std::string::npos) << error;
  }
}

TEST(SweepPlan, ADwellMustCoverOneFrameOnTheLine) {
  struct Case {
    uint32_t dwell;
    int32_t baud;
    bool fits;
  } const cases[] = {
      {5, 9600, false}, {6, 9600, true},  {5, 10000, true}, {4, 10000, false}, {1, 50000, true},
      {1, 49999, false}, {20, 2400, false}, {21, 2400, true}, {1, INT32_MAX, true},
      {1000, 0, false}, {1000, -9600, false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(dwellFitsLine(c.dwell, c.baud, &error), c.fits) << c.dwell << " ms at " << c.baud;
    if (!c.fits) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string error;
  dwellFitsLine(5, 9600, &error);
  EXPECT_EQ(error, "--dwell 5 ms is shorter than one frame on the line at 9600 baud (5.208 ms)");
  EXPECT_EQ(frameLineMicros(9600), 5209u);
  EXPECT_EQ(frameLineMicros(0), 0u);
}

// ---- the run on the fake port -----------------------------------------------

class SweepRunTest : public testing::Test {
 protected:
  void SetUp() override {
    resetFakePlatform();
    resetAppState();
    sweepClock = FakeSweepClock{};
    lines().clear();
    appState.BaudRate = 9600;
    appState.FreqStep = computeFreqStep(20000000, 10, 32);
    appState.SerialLink = kFakePort;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> collected;
    return collected;
  }
  static void collect(const std::string& line) { lines().push_back(line); }
  static SweepPlan linear(int32_t start, int32_t stop, int32_t step) {
    SweepPlan plan;
    std::string error;
    EXPECT_TRUE(planLinearSweep(start, stop, step, &plan, &error));
    return plan;
  }
};

TEST_F(SweepRunTest, FramesGoOutOnAbsoluteDeadlinesWhateverTheLatenessBefore) {
  // The second and third waits overshoot: the deadlines after them stay on
  // start + k * dwell, so the sweep does not drift.
  sweepClock.lateness = {0, 7000, 15000, 0, 0};
  const SweepResult result = runSweep(linear(1000, 2000, 250), 1, 20, kFakePort, false, collect);
  EXPECT_EQ(result.end, SweepEnd::Done);
  EXPECT_EQ(result.frames, 5u);
  EXPECT_EQ(sweepClock.waitedFor,
            (std::vector<uint64_t>{1000000, 1020000, 1040000, 1060000, 1080000}));
  const std::vector<uint8_t> expected = {0x03, 0x9C, 0xC4, 0x20, 0x00,  // 1000 Hz, as the panel sends it
                                         0x03, 0xC3, 0xF5, 0x28, 0x00, 0x03, 0xE9, 0x26, 0x31, 0x00,
                                         0x03, 0x10, 0x58, 0x39, 0x00, 0x03, 0x37, 0x89, 0x41, 0x00};
  EXPECT_EQ(fake.bytesWritten, expected);
  ASSERT_EQ(lines().size(), 5u);
  EXPECT_EQ(lines()[0], "n=0 t=0.000 ms ch=1 freq=1000 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");
  EXPECT_EQ(lines()[1].substr(0, 18), "n=1 t=27.000 ms ch");
  EXPECT_EQ(lines()[2].substr(0, 18), "n=2 t=55.000 ms ch");  // printed with the time it really went
}

TEST_F(SweepRunTest, AStopEndsTheSweepBetweenWholeFrames) {
  sweepClock.stopAfterWaits = 3;
  const SweepResult result = runSweep(linear(1, 100, 1), 2, 10, kFakePort, false, collect);
  EXPECT_EQ(result.end, SweepEnd::Stopped);
  EXPECT_EQ(result.frames, 3u);
  EXPECT_EQ(fake.bytesWritten.size(), 15u);
  EXPECT_EQ(lines().size(), 3u);

  SetUp();
  sweepClock.stop = true;  // asked before the first frame
  EXPECT_EQ(runSweep(linear(1, 100, 1), 2, 10, kFakePort, false, collect).frames, 0u);
  EXPECT_TRUE(fake.bytesWritten.empty());
}

TEST_F(SweepRunTest, ALineThatDoesNotDrainStopsTheSweepAfterThatFrame) {
  fake.queueForever = 5;  // held by flow control: the driver never empties
  const SweepResult result = runSweep(linear(1000, 2000, 100), 1, 20, kFakePort, true, collect);
  EXPECT_EQ(result.end, SweepEnd::LineFailed);
  EXPECT_EQ(result.frames, 1u);
  EXPECT_EQ(fake.bytesWritten.size(), 5u);
  // The wait was the link's own bound, not one of the sender's.
  EXPECT_GE(fake.clockMillis, drainDeadlineMillis(9600));
  EXPECT_LT(fake.clockMillis, drainDeadlineMillis(9600) + 5);
}

TEST_F(SweepRunTest, ADryRunSendsNothingWaitsForNothingAndShowsThePlannedTimes) {
  const SweepResult result = runSweep(linear(2000, 1000, -500), 2, 30, kNoPort, true, collect);
  EXPECT_EQ(result.end, SweepEnd::Done);
  EXPECT_TRUE(fake.bytesWritten.empty());
  EXPECT_TRUE(sweepClock.waitedFor.empty());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "{\"n\":0,\"t_ms\":0.000,\"ch\":2,\"freq\":2000,\"word\":4294967,\"bytes\":\"05 37 89 41 "
                         "00\",\"out_hz\":1999.999862,\"sent\":false}",
                         "{\"n\":1,\"t_ms\":30.000,\"ch\":2,\"freq\":1500,\"word\":3221225,\"bytes\":\"05 E9 26 31 "
                         "00\",\"out_hz\":1499.999780,\"sent\":false}",
                         "{\"n\":2,\"t_ms\":60.000,\"ch\":2,\"freq\":1000,\"word\":2147484,\"bytes\":\"05 9C C4 20 "
                         "00\",\"out_hz\":1000.000164,\"sent\":false}"}));
}

}  // namespace
