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
#include "tools/common/frequency_text.h"
#include "tools/common/sweep_clock.h"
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

std::vector<double> pointsOf(const SweepPlan& plan) {
  std::vector<double> points;
  for (uint64_t k = 0; k < plan.count; ++k) points.push_back(sweepPoint(plan, k));
  return points;
}

struct LinearCase {
  double start, stop, step;
  std::vector<double> points;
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
      // Fractions: a last point a rounding error past STOP is STOP.
      {0.1, 0.3, 0.1, {0.1, 0.2, 0.3}},
      {0.3, 0.1, -0.1, {0.3, 0.19999999999999998, 0.1}},
      {1, 2, 0.25, {1, 1.25, 1.5, 1.75, 2}},
      {1000, 1001, 0.3, {1000, 1000.3, 1000.6, 1000.9}},
      {0, 1e-3, 4.6566128730773926e-4, {0, 4.6566128730773926e-4, 9.3132257461547852e-4}},
      // Whole hertz a hair short of a whole quotient are not taken for one.
      {0, 2147483646, 2147483647, {0}},
  };
  for (const LinearCase& c : cases) {
    SweepPlan plan;
    std::string error;
    ASSERT_TRUE(planLinearSweep(c.start, c.stop, c.step, &plan, &error)) << error;
    const std::vector<double> points = pointsOf(plan);
    ASSERT_EQ(points.size(), c.points.size()) << c.start << " to " << c.stop << " by " << c.step;
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_DOUBLE_EQ(points[k], c.points[k]) << c.start << " to " << c.stop << " by " << c.step << ", point " << k;
    }
    EXPECT_EQ(points.back(), c.points.back()) << "the last point exactly";
  }
  SweepPlan whole;
  std::string error;
  ASSERT_TRUE(planLinearSweep(INT32_MIN, INT32_MAX, 1, &whole, &error));
  EXPECT_EQ(whole.count, 4294967296u);  // not held as a list
  EXPECT_EQ(sweepPoint(whole, whole.count - 1), INT32_MAX);
}

TEST(SweepPlan, RefusesAStepOfZeroOrOfTheWrongSign) {
  struct Case {
    double start, stop, step;
    const char* message;
  } const cases[] = {
      {1000, 2000, 0, "STEP is 0"},   {5, 5, 0, "STEP is 0"},
      {1000, 2000, -100, "STEP -100 leads away from STOP"},
      {2000, 1000, 100, "STEP 100 leads away from STOP"},
      {INT32_MIN, INT32_MAX, -1, "STEP -1 leads away"},
      {0, 2000000, 1e-6, "gives more than 4294967296 frames"},
      {-1e308, 1e308, 1, "gives more than"},
  };
  for (const Case& c : cases) {
    SweepPlan plan;
    std::string error;
    EXPECT_FALSE(planLinearSweep(c.start, c.stop, c.step, &plan, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

struct LogCase {
  double start, stop;
  uint32_t perDecade;
  std::vector<double> points;  // to 4 significant digits
};

// Every point is kept as it falls, fractions of a hertz too.
TEST(SweepPlan, LogarithmicPointsPerDecadeKeepEveryPointAndMeetEveryDecadeExactly) {
  const LogCase cases[] = {
      {1, 10, 10, {1, 1.259, 1.585, 1.995, 2.512, 3.162, 3.981, 5.012, 6.310, 7.943, 10}},
      {1, 100, 3, {1, 2.154, 4.642, 10, 21.54, 46.42, 100}},
      {1000, 100, 10, {1000, 794.3, 631.0, 501.2, 398.1, 316.2, 251.2, 199.5, 158.5, 125.9, 100}},
      {20, 1000, 1, {20, 200}},  // 2000 would pass STOP
      {7, 7, 4, {7}},
      {0.5, 5, 2, {0.5, 1.581, 5}},
      {1, 5, 1, {1}},
  };
  for (const LogCase& c : cases) {
    SweepPlan plan;
    std::string error;
    ASSERT_TRUE(planLogSweep(c.start, c.stop, c.perDecade, &plan, &error)) << error;
    const std::vector<double> points = pointsOf(plan);
    ASSERT_EQ(points.size(), c.points.size()) << c.start << " to " << c.stop << ", " << c.perDecade << " per decade";
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_NEAR(points[k], c.points[k], c.points[k] * 5e-4) << k;
    EXPECT_EQ(points.back(), c.points.back()) << "a decade, or STOP, exactly";
  }
  SweepPlan plan;
  std::string error;
  ASSERT_TRUE(planLogSweep(10, 1000000000, 7, &plan, &error));
  ASSERT_EQ(plan.count, 8u * 7 + 1);
  for (uint64_t decade = 0; decade <= 8; ++decade) {
    double power = 10;
    for (uint64_t d = 0; d < decade; ++d) power *= 10;
    EXPECT_EQ(sweepPoint(plan, decade * 7), power) << "decade " << decade;
  }
  for (uint64_t k = 1; k < plan.count; ++k) EXPECT_LT(sweepPoint(plan, k - 1), sweepPoint(plan, k));
}

TEST(SweepPlan, LogarithmicNeedsFrequenciesAboveZero) {
  const double bad[][2] = {{0, 1000}, {1000, 0}, {-10, 1000}, {10, -1000}};
  for (const auto& b : bad) {
    SweepPlan plan;
    std::string error;
    EXPECT_FALSE(planLogSweep(b[0], b[1], 10, &plan, &error));
    EXPECT_NE(error.find("above 0 Hz"), std::string::npos) << error;
  }
}

// The alias warning counts the points above half the update rate, also in a
// linear sweep of 2^32 points, which it does not visit one by one.
TEST(SweepPlan, PointsAboveALimitAreCountedWithTheFirstOfThem) {
  SweepPlan plan;
  std::string error;
  double first = -1;
  ASSERT_TRUE(planLinearSweep(900000, 1100000, 50000, &plan, &error));
  EXPECT_EQ(pointsAbove(plan, 1000000, &first), 2u);
  EXPECT_EQ(first, 1050000);
  ASSERT_TRUE(planLinearSweep(1100000, 900000, -50000, &plan, &error));
  EXPECT_EQ(pointsAbove(plan, 1000000, &first), 2u);
  EXPECT_EQ(first, 1100000);
  first = -1;
  EXPECT_EQ(pointsAbove(plan, 1100000, &first), 0u);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(pointsAbove(plan, 899999, &first), 5u);
  ASSERT_TRUE(planLinearSweep(0, 4294967295.0, 1, &plan, &error));
  EXPECT_EQ(pointsAbove(plan, 1000000.5, &first), 4294967295u - 1000000);
  EXPECT_EQ(first, 1000001);
  planList({5, 3e6, 7, 2e6}, &plan);
  EXPECT_EQ(pointsAbove(plan, 1e6, &first), 2u);
  EXPECT_EQ(first, 3e6);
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
    commands().clear();
    outputTakes() = 1000;
    commandFailsAt() = -1;
    appState.BaudRate = 9600;
    appState.FreqStep = computeFreqStep(20000000, 10, 32);
    appState.SerialLink = kFakePort;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> collected;
    return collected;
  }
  // Lines the output takes before it is closed.
  static int& outputTakes() {
    static int left = 0;
    return left;
  }
  static bool collect(const std::string& line) {
    lines().push_back(line);
    return --outputTakes() >= 0;
  }
  // The --exec stand-in: what it was given, and when.
  struct CommandCall {
    std::string command;
    std::string req;
    uint64_t number;
    uint64_t atMicros;
    std::size_t bytesSoFar;
  };
  static std::vector<CommandCall>& commands() {
    static std::vector<CommandCall> calls;
    return calls;
  }
  static int& commandFailsAt() {
    static int at = -1;
    return at;
  }
  static bool command(const std::string& text, const FrameReport& frame, std::string* why) {
    commands().push_back({text, frequencyText(frame.req), frame.number, sweepClock.now, fake.bytesWritten.size()});
    sweepClock.now += 3000;  // it takes 3 ms
    if (static_cast<int>(commands().size()) - 1 == commandFailsAt()) {
      *why = "--exec command ended with exit code 3";
      return false;
    }
    return true;
  }
  static SweepPlan linear(double start, double stop, double step) {
    SweepPlan plan;
    std::string error;
    EXPECT_TRUE(planLinearSweep(start, stop, step, &plan, &error));
    return plan;
  }
  static SweepResult run(const SweepPlan& plan, int channel, uint32_t dwell, PortHandle port, bool json,
                         const std::string& exec = std::string()) {
    const SweepRun sweep{&plan, channel, dwell, port, json, true, collect, exec, command};
    return runSweep(sweep);
  }
};

TEST_F(SweepRunTest, FramesGoOutOnAbsoluteDeadlinesWhateverTheLatenessBefore) {
  // The second and third waits overshoot: the deadlines after them stay on
  // start + k * dwell, so the sweep does not drift.
  sweepClock.lateness = {0, 7000, 15000, 0, 0};
  const SweepResult result = run(linear(1000, 2000, 250), 1, 20, kFakePort, false);
  EXPECT_EQ(result.end, SweepEnd::Done);
  EXPECT_EQ(result.frames, 5u);
  EXPECT_EQ(sweepClock.waitedFor,
            (std::vector<uint64_t>{1000000, 1020000, 1040000, 1060000, 1080000}));
  const std::vector<uint8_t> expected = {0x03, 0x9C, 0xC4, 0x20, 0x00,  // 1000 Hz, as the panel sends it
                                         0x03, 0xC3, 0xF5, 0x28, 0x00, 0x03, 0xE9, 0x26, 0x31, 0x00,
                                         0x03, 0x10, 0x58, 0x39, 0x00, 0x03, 0x37, 0x89, 0x41, 0x00};
  EXPECT_EQ(fake.bytesWritten, expected);
  ASSERT_EQ(lines().size(), 5u);
  EXPECT_EQ(lines()[0], "n=0 t=0.000 ms ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");
  EXPECT_EQ(lines()[1].substr(0, 18), "n=1 t=27.000 ms ch");
  EXPECT_EQ(lines()[2].substr(0, 18), "n=2 t=55.000 ms ch");  // printed with the time it really went
}

TEST_F(SweepRunTest, AStopEndsTheSweepBetweenWholeFrames) {
  sweepClock.stopAfterWaits = 3;
  const SweepResult result = run(linear(1, 100, 1), 2, 10, kFakePort, false);
  EXPECT_EQ(result.end, SweepEnd::Stopped);
  EXPECT_EQ(result.frames, 3u);
  EXPECT_EQ(fake.bytesWritten.size(), 15u);
  EXPECT_EQ(lines().size(), 3u);

  SetUp();
  sweepClock.stop = true;  // asked before the first frame
  EXPECT_EQ(run(linear(1, 100, 1), 2, 10, kFakePort, false).frames, 0u);
  EXPECT_TRUE(fake.bytesWritten.empty());
}

// A frame that does not get out whole is printed as failed, never as sent,
// and is not counted; the sweep ends there.
TEST_F(SweepRunTest, AFrameThatDoesNotGetOutWholeIsPrintedAsFailedAndEndsTheSweep) {
  fake.queueForever = 5;  // held by flow control: the driver never empties
  SweepResult result = run(linear(1000, 2000, 100), 1, 20, kFakePort, true);
  EXPECT_EQ(result.end, SweepEnd::LineFailed);
  EXPECT_EQ(result.frames, 0u);
  EXPECT_EQ(fake.bytesWritten.size(), 5u);
  // The wait was the link's own bound, not one of the sender's.
  EXPECT_GE(fake.clockMillis, drainDeadlineMillis(9600));
  EXPECT_LT(fake.clockMillis, drainDeadlineMillis(9600) + 5);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("\"sent\":false,\"error\":\"the frame did not leave the driver within 506 ms"),
            std::string::npos)
      << lines()[0];
  EXPECT_EQ(result.error.find("the frame did not leave the driver"), 0u) << result.error;

  // The third frame's second byte is refused (an adapter pulled out): two
  // frames went whole, the third is the failed one, with the system's reason.
  SetUp();
  fake.failWriteNumber = 12;
  fake.portFailure = "Input/output error";
  result = run(linear(1000, 2000, 100), 1, 20, kFakePort, false);
  EXPECT_EQ(result.end, SweepEnd::LineFailed);
  EXPECT_EQ(result.frames, 2u);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[1].find("failed"), std::string::npos);
  EXPECT_NE(lines()[2].find(" failed: the port did not take every byte of the frame (Input/output error)"),
            std::string::npos)
      << lines()[2];
  // The line also says what the generator may have made of the cut frame.
  EXPECT_NE(lines()[2].find(std::string("; ") + kCutFrameNote), std::string::npos) << lines()[2];
}

TEST_F(SweepRunTest, AClosedOutputEndsTheSweepAfterTheFrameInFlight) {
  outputTakes() = 2;
  const SweepResult result = run(linear(1000, 2000, 100), 1, 20, kFakePort, false);
  EXPECT_EQ(result.end, SweepEnd::OutputClosed);
  EXPECT_EQ(result.frames, 3u);  // the third went out whole; its line found no reader
  EXPECT_EQ(fake.bytesWritten.size(), 15u);
  EXPECT_EQ(lines().size(), 3u);
}

// --exec: each frame, then its dwell, then the command, then at once the next
// frame; a failing command ends the sweep.
TEST_F(SweepRunTest, TheCommandRunsAfterEachFrameAndItsDwellAndTheNextFrameWaitsForIt) {
  SweepPlan plan;
  planList({100, 1.5, 2e3}, &plan);
  const SweepResult result = run(plan, 2, 50, kFakePort, false, "meter");
  EXPECT_EQ(result.end, SweepEnd::Done);
  EXPECT_EQ(result.frames, 3u);
  ASSERT_EQ(commands().size(), 3u);
  const uint64_t t0 = 1000000;
  for (uint64_t k = 0; k < 3; ++k) {
    const CommandCall& c = commands()[k];
    EXPECT_EQ(c.command, "meter");
    EXPECT_EQ(c.number, k);
    EXPECT_EQ(c.bytesSoFar, 5 * (k + 1)) << "the command ran before its frame was out";
    // Frame k left at t0 + k * (50 + 3) ms; the command ran its dwell later.
    EXPECT_EQ(c.atMicros, t0 + k * 53000 + 50000) << k;
  }
  EXPECT_EQ(commands()[1].req, "1.5");
  EXPECT_EQ(sweepClock.waitedFor,
            (std::vector<uint64_t>{t0, t0 + 50000, t0 + 53000, t0 + 103000, t0 + 106000, t0 + 156000}));

  SetUp();
  commandFailsAt() = 1;
  const SweepResult failed = run(linear(1000, 2000, 100), 1, 20, kFakePort, false, "meter");
  EXPECT_EQ(failed.end, SweepEnd::AfterFrameFailed);
  EXPECT_EQ(failed.frames, 2u);
  EXPECT_EQ(failed.error, "--exec command ended with exit code 3");
  EXPECT_EQ(fake.bytesWritten.size(), 10u);

  SetUp();  // a stop during the dwell before the command: it does not run
  sweepClock.stopAfterWaits = 1;
  EXPECT_EQ(run(linear(1000, 2000, 100), 1, 20, kFakePort, false, "meter").end, SweepEnd::Stopped);
  EXPECT_TRUE(commands().empty());

  SetUp();  // a dry run runs nothing
  EXPECT_EQ(run(linear(1000, 2000, 100), 1, 20, kNoPort, false, "meter").end, SweepEnd::Done);
  EXPECT_TRUE(commands().empty());
}

TEST_F(SweepRunTest, ADryRunSendsNothingWaitsForNothingAndShowsThePlannedTimes) {
  const SweepResult result = run(linear(2000, 1000, -500), 2, 30, kNoPort, true);
  EXPECT_EQ(result.end, SweepEnd::Done);
  EXPECT_TRUE(fake.bytesWritten.empty());
  EXPECT_TRUE(sweepClock.waitedFor.empty());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "{\"n\":0,\"t_ms\":0.000,\"ch\":2,\"req_hz\":2000,\"word\":4294967,\"bytes\":\"05 37 89 41 "
                         "00\",\"out_hz\":1999.999862,\"sent\":false}",
                         "{\"n\":1,\"t_ms\":30.000,\"ch\":2,\"req_hz\":1500,\"word\":3221225,\"bytes\":\"05 E9 26 31 "
                         "00\",\"out_hz\":1499.999780,\"sent\":false}",
                         "{\"n\":2,\"t_ms\":60.000,\"ch\":2,\"req_hz\":1000,\"word\":2147484,\"bytes\":\"05 9C C4 20 "
                         "00\",\"out_hz\":1000.000164,\"sent\":false}"}));
}

}  // namespace
