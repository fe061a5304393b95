// The response sweep on a fake scope and a fake clock: clipped and small
// traces rescaled (and the tries bounded), invalid readings kept as gaps,
// the median of --average, the scope's settings put back however the sweep
// ends, and a stop that lets the point in flight finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/response/fake_scope.h"
#include "tools/response/autoscale.h"
#include "tools/response/response_output.h"
#include "tools/response/response_sweep.h"
#include "tools/scope/scope_family.h"

namespace {

// Runs whole sweeps against a simulated scope, clock and circuit held in the globals scope and
// fakeClock. The fixture's sweep() hands runResponseSweep two callbacks: tuneGenerator passes each
// frequency to the simulated circuit and counts the point, and keepPoint collects what is
// reported. A test sets faults or starting scales in the globals first, runs the sweep, then
// examines the result, the log of commands and the scales left behind. Hooks in scope.onQuery act
// in the middle of a point. SetUp has to renew the globals because tests share them.
const ScopeFamily& rigol() { return *findScopeFamily(builtInScopeFamilies(), "rigol"); }

// Points count from 0, so -1 means no stop.
int stopAtPoint = -1;          // the stop comes as the generator takes this point
// How many waits were over when the stop came, which is also the index of the next wait, the
// settle of that point.
std::size_t waitsAtStop = 0;

// Plays the generator: the circuit's answers follow scope.hz, and scope.point goes from -1 to 0 at
// the first frequency. The frequency asked for is reported back unchanged.
bool tuneGenerator(double hz, double* outHz, std::string*) {
  scope.hz = hz;
  ++scope.point;
  if (scope.point == stopAtPoint) {
    fakeClock.stop = true;
    waitsAtStop = fakeClock.waits.size();
  }
  *outHz = hz;
  return true;
}

// Compared with the returned points to show that each was also reported along the way.
std::vector<ResponsePoint> reported;
bool keepPoint(const ResponsePoint& point, uint64_t, uint64_t) {
  reported.push_back(point);
  return true;
}

// The link, session and plan are members because the run is given pointers to them.
class ResponseSweep : public ::testing::Test {
 protected:
  // The globals are assigned anew and not replaced, so the address the link holds stays good.
  void SetUp() override {
    scope = FakeScope{};
    fakeClock = FakeClock{};
    reported.clear();
    link.session = &scope;
    stopAtPoint = -1;
  }

  // Channel 1 is the input and channel 2 the output in all of these tests.
  ResponseResult sweep(const std::vector<double>& frequencies, PointSettings settings = PointSettings{},
                       const ScopeFamily& family = rigol()) {
    plan = frequencies;
    session = ScopeSession{&link, &family, 1, 2, std::string(), false};
    return runResponseSweep(ResponseRun{&session, &plan, settings, tuneGenerator, keepPoint});
  }

  // Without a gain it records a failure and returns NAN, which fails a comparison by EXPECT_NEAR
  // as well.
  static double gain(const ResponsePoint& p) {
    double g = NAN;
    EXPECT_TRUE(gainOf(p, &g));
    return g;
  }

  ScopeLink link;
  ScopeSession session{};
  std::vector<double> plan;
};

TEST_F(ResponseSweep, MeasuresTheCircuitAtEveryPointAndReportsEach) {
  const ResponseResult result = sweep({100, 1000, 10000});
  ASSERT_EQ(result.end, ResponseEnd::Done);
  ASSERT_EQ(result.points.size(), 3u);
  ASSERT_EQ(reported.size(), 3u);
  for (const ResponsePoint& p : result.points) {
    // The input is 2 V peak to peak, so the expected gain is the circuit's output over 2, in dB.
    EXPECT_NEAR(gain(p), 20 * std::log10(circuitVout(p.hz) / 2), 0.01) << p.hz;
    ASSERT_TRUE(p.phase.valid);
    EXPECT_NEAR(p.phase.value, circuitPhase(p.hz), 0.01) << "a lag is negative";
  }
  EXPECT_NEAR(result.points[1].phase.value, -45, 0.01);
}

TEST_F(ResponseSweep, SetsTheTimebaseToShowThePeriodsAndWaitsTwoScreens) {
  PointSettings settings;
  settings.periods = 4;
  sweep({50}, settings);
  // 4 periods of 20 ms over 12 divisions: 6.67 ms/div, the 1-2-5 step above is 10 ms.
  EXPECT_NE(std::find(scope.log.begin(), scope.log.end(), ":TIMebase:MAIN:SCALe 0.01"), scope.log.end());
  ASSERT_FALSE(fakeClock.waits.empty());
  // Waits are in microseconds: 12 divisions of 10 ms are 120 ms a screen, and two screens are
  // 240000.
  EXPECT_EQ(fakeClock.waits[0], 2 * 12 * 10000u);
}

// The scales as they stood when the point's phase was read.
double scalesAtPhase[5];
// The sweep puts the old scales back before it returns, so the ones used for measuring must be
// copied while it runs. The index is the channel number, and a later phase query overwrites an
// earlier one.
void keepScalesAtPhase(const std::string& query) {
  if (query.find("RPHase") != std::string::npos)
    for (int c = 0; c < 5; ++c) scalesAtPhase[c] = scope.scales[c];
}

// Each change goes to 2.5 times the scale, up to a step: 0.01, 0.05, 0.2, then 0.5 V/div. That
// last screen of 4 V holds the output of about 2 V below the 95 % limit of 3.8 V.
TEST_F(ResponseSweep, AClippedOutputGetsLargerScalesUntilItFits) {
  scope.scales[2] = 0.01;  // 80 mV of screen for an output of up to 2 V
  scope.onQuery = keepScalesAtPhase;
  const ResponseResult result = sweep({100});
  ASSERT_EQ(result.points.size(), 1u);
  const ResponsePoint& p = result.points[0];
  ASSERT_TRUE(p.vout.valid);
  EXPECT_NEAR(p.vout.value, circuitVout(100), 1e-6) << "the reading taken once the trace fits";
  EXPECT_GE(p.scaleChanges, 1);
  EXPECT_LE(p.scaleChanges, kMostScaleChanges);
  EXPECT_LT(circuitVout(100), 0.95 * 8 * scalesAtPhase[2]) << "the scale the reading was taken on";
}

// Here a clipped trace comes with the marker for no measurement. It must lead to a larger scale,
// not straight to a gap.
TEST_F(ResponseSweep, AClippedTraceTheScopeCallsInvalidIsRescaledToo) {
  scope.clippedAsInvalid = true;
  scope.scales[2] = 0.01;
  const ResponseResult result = sweep({100});
  ASSERT_TRUE(result.points[0].vout.valid);
  EXPECT_NEAR(result.points[0].vout.value, circuitVout(100), 1e-6);
}

TEST_F(ResponseSweep, ATraceThatNeverFitsIsAGapAfterBoundedTries) {
  scope.clippedAlways = {2};
  scope.scales[2] = 0.001;
  const ResponseResult result = sweep({100, 200});
  // A point without a usable output is kept with its gap, and the sweep goes on to the next.
  ASSERT_EQ(result.end, ResponseEnd::Done);
  ASSERT_EQ(result.points.size(), 2u);
  EXPECT_FALSE(result.points[0].vout.valid) << "a clipped height is no measurement";
  double g = 0;
  EXPECT_FALSE(gainOf(result.points[0], &g));
  EXPECT_LE(result.points[0].scaleChanges, kMostScaleChanges);
  // Two points, hence twice the limit; the commands that put the scales back are in this count
  // too.
  EXPECT_LE(scope.scaleSets, 2 * kMostScaleChanges) << "bounded at every point";
}

TEST_F(ResponseSweep, ATraceClippedOnTheLargestScaleIsAGapAtOnce) {
  scope.clippedAlways = {2};
  scope.scales[2] = 5;  // one step below rigol's largest, 10 V/div
  // From 5 V/div, 2.5 times is 12.5, cut to the largest scale of 10. The next try would be 10
  // again, so the sweep gives up after one change.
  const ResponseResult result = sweep({100});
  EXPECT_FALSE(result.points[0].vout.valid);
  EXPECT_EQ(result.points[0].scaleChanges, 1) << "no change past the largest scale";
  EXPECT_EQ(scope.scaleSets, 3) << "to 10 V/div once, then both channels put back";
}

// The input asks for 2 / 4.8 = 0.42, up to 0.5 V/div, and the output for 0.2 / 4.8 = 0.042, up to
// 0.05. Both traces then fill about half the screen.
TEST_F(ResponseSweep, ATraceUnderAFifthOfTheScreenGetsASmallerScale) {
  scope.scales[1] = 5;  // 2 V on 40 V of screen: a twentieth
  scope.scales[2] = 5;
  scope.onQuery = keepScalesAtPhase;
  const ResponseResult result = sweep({10000});  // the output is about 0.2 V
  const ResponsePoint& p = result.points[0];
  ASSERT_TRUE(p.vin.valid && p.vout.valid);
  for (int channel : {1, 2}) {
    const double vpp = channel == 1 ? p.vin.value : p.vout.value;
    const double share = vpp / (8 * scalesAtPhase[channel]);
    EXPECT_GE(share, 0.2) << channel;
    EXPECT_LT(share, 0.95) << channel;
  }
}

TEST_F(ResponseSweep, ASmallTraceOnTheLeastScaleStands) {
  scope.inVpp = 0.002;  // 2 mV: under a fifth even at 1 mV/div
  scope.scales[1] = scope.scales[2] = 0.001;
  const ResponseResult result = sweep({100});
  ASSERT_TRUE(result.points[0].vin.valid);
  EXPECT_EQ(result.points[0].scaleChanges, 0);
}

TEST_F(ResponseSweep, AnInvalidReadingIsAGapNeverANumber) {
  scope.invalidVoutAtCall = {1};
  // Points count from 0, so the phase is missing at 10000 Hz.
  scope.invalidPhaseAtPoint = {2};
  const ResponseResult result = sweep({100, 1000, 10000});
  ASSERT_EQ(result.points.size(), 3u);
  EXPECT_TRUE(result.points[0].vout.valid);
  EXPECT_FALSE(result.points[1].vout.valid);
  EXPECT_TRUE(result.points[1].vin.valid);
  // A missing output leaves the other readings of that point in place.
  EXPECT_TRUE(result.points[1].phase.valid);
  EXPECT_FALSE(result.points[2].phase.valid);
  const std::string csv = responseCsv(result.points);
  // The empty fields are the output voltage and the gain that depends on it. The commas stay, so
  // the phase keeps its column.
  EXPECT_NE(csv.find("\n1000.000000,2,,,-45.000\n"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("9.9"), std::string::npos) << "the scope's marker never becomes a number";
  EXPECT_NE(responsePointJson(result.points[1], 1).find("\"vout_vpp\":null,\"gain_db\":null"), std::string::npos);
  EXPECT_NE(responsePointJson(result.points[2], 2).find("\"phase_deg\":null}"), std::string::npos);
}

TEST_F(ResponseSweep, AverageTakesTheMedianOfItsReadings) {
  PointSettings settings;
  settings.average = 3;
  scope.phaseAnswers = {10, 50, 12};  // the mean would be 24
  const ResponseResult result = sweep({1000}, settings);
  ASSERT_TRUE(result.points[0].phase.valid);
  // In order the answers are 10, 12, 50, so 12 is taken; the sweep turns its sign to make a lag
  // negative.
  EXPECT_DOUBLE_EQ(result.points[0].phase.value, -12);
  int phaseQueries = 0;
  for (const std::string& line : scope.log) phaseQueries += line.find("RPHase") != std::string::npos;
  EXPECT_EQ(phaseQueries, 3);
}

// One good reading has come before the hook makes the phase invalid. The median must not be taken
// from the good ones alone.
TEST_F(ResponseSweep, OneInvalidReadingAmongTheAveragedOnesIsAGap) {
  PointSettings settings;
  settings.average = 3;
  scope.onQuery = [](const std::string& q) {
    static int n = 0;
    if (q.find("RPHase") != std::string::npos && ++n == 2) scope.invalidPhaseAtPoint = {0};
  };
  const ResponseResult result = sweep({1000}, settings);
  EXPECT_FALSE(result.points[0].phase.valid);
}

TEST_F(ResponseSweep, TheTimebaseAndScalesArePutBackAtTheEnd) {
  scope.timebase = 0.0002;
  scope.scales[1] = 0.2;
  scope.scales[2] = 0.005;  // clipped at first: the sweep changes it
  const ResponseResult result = sweep({100, 10000});
  EXPECT_TRUE(result.setupRestored);
  // Putting the two channels back accounts for two settings. More than that proves the sweep did
  // change a scale, so the checks below mean something.
  EXPECT_GT(scope.scaleSets, 2);
  EXPECT_DOUBLE_EQ(scope.timebase, 0.0002);
  EXPECT_DOUBLE_EQ(scope.scales[1], 0.2);
  EXPECT_DOUBLE_EQ(scope.scales[2], 0.005);
}

TEST_F(ResponseSweep, AStopEndsAfterThePointInFlightAndPutsTheScopeBack) {
  scope.scales[2] = 0.05;
  // The stop arrives with the phase of the point still to be read, so finishing the point needs a
  // further query.
  scope.onQuery = [](const std::string& q) {
    // Ctrl+C while the second point's output is being read.
    if (scope.point == 1 && q.find("VPP,CHANnel2") != std::string::npos) fakeClock.stop = true;
  };
  const ResponseResult result = sweep({100, 1000, 10000});
  EXPECT_EQ(result.end, ResponseEnd::Stopped);
  ASSERT_EQ(result.points.size(), 2u) << "the point in flight is finished";
  EXPECT_TRUE(result.points[1].phase.valid);
  EXPECT_EQ(scope.point, 1) << "no frequency after the stop";
  // The stop must not hold back the commands that restore the scope.
  EXPECT_TRUE(result.setupRestored);
  EXPECT_DOUBLE_EQ(scope.scales[2], 0.05);
}

TEST_F(ResponseSweep, AStopBeforeTheSettleStillMeasuresThatPointAfterItsWholeSettle) {
  stopAtPoint = 1;  // Ctrl+C as the generator takes the second frequency
  const ResponseResult result = sweep({100, 1000, 10000});
  EXPECT_EQ(result.end, ResponseEnd::Stopped);
  ASSERT_EQ(result.points.size(), 2u) << "the point in flight is measured";
  EXPECT_TRUE(result.points[1].phase.valid);
  // Guards the index in the next line: there must be a wait after the stop.
  ASSERT_GT(fakeClock.waits.size(), waitsAtStop);
  EXPECT_EQ(fakeClock.waits[waitsAtStop], 100000u) << "its settle waited whole, not cut by the stop";
}

// An unreadable answer differs from an invalid one: it ends the sweep instead of leaving a gap.
// The fault starts at the second point, so the first is complete.
TEST_F(ResponseSweep, AnAnswerThatIsNoNumberEndsTheSweepAndStillPutsTheScopeBack) {
  scope.scales[2] = 0.05;
  scope.onQuery = [](const std::string&) {
    if (scope.point == 1) scope.garbageFor = "RPHase";
  };
  const ResponseResult result = sweep({100, 1000, 10000});
  EXPECT_EQ(result.end, ResponseEnd::ScopeFailed);
  EXPECT_NE(result.error.find("RPHase"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("garbage"), std::string::npos) << result.error;
  // The point that failed is dropped, not kept half measured.
  EXPECT_EQ(result.points.size(), 1u);
  EXPECT_TRUE(result.setupRestored);
  EXPECT_DOUBLE_EQ(scope.scales[2], 0.05);
}

// No answer at all counts as a lost link, so here, unlike after a garbled answer, not even the
// restoring commands are sent.
TEST_F(ResponseSweep, ALostLinkSendsNothingMore) {
  scope.silentFor = "RPHase";
  const ResponseResult result = sweep({100, 1000});
  EXPECT_EQ(result.end, ResponseEnd::ScopeFailed);
  EXPECT_FALSE(result.setupRestored);
  EXPECT_NE(result.restoreError.find("lost"), std::string::npos);
  EXPECT_NE(scope.log.back().find("RPHase"), std::string::npos) << "nothing after the query that got no answer";
}

// The old settings are read before anything is set. If that fails there is nothing to go back to,
// so the generator stays untouched and each line sent is a question.
TEST_F(ResponseSweep, NoSettingsReadNothingChanged) {
  scope.garbageFor = ":TIMebase:MAIN:SCALe?";
  const ResponseResult result = sweep({100});
  EXPECT_EQ(result.end, ResponseEnd::ScopeFailed);
  EXPECT_FALSE(result.setupSaved);
  EXPECT_EQ(scope.point, -1);
  for (const std::string& line : scope.log) EXPECT_NE(line.find('?'), std::string::npos) << "only asked: " << line;
}

}  // namespace
