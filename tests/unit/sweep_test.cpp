// The generator's sweeps and lists with a fake clock and a fake line: the
// linked settings, the checks before a pass starts, steps on absolute
// deadlines, passes, continuous runs, triggers, ABORt, a stuck line, the
// operation status register and what the server says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/sweep_bench.h"
#include "tools/dialects/pass_plan.h"
#include "tools/dialects/sweep_runs.h"
#include "tools/send/sweep_plan.h"

namespace {

const std::string kHighest = "1999999.9995343387";  // (2^32 - 1) * 2e6 / 2^32
const std::string kShortestDwell = "0.005208333333333333";  // 50 bits at 9600 baud

// ---- the settings ------------------------------------------------------------

struct SettingCase {
  // Printed when a check fails, since every case runs through the same few lines of one test.
  const char* name;
  // Sent one after another as separate messages, so a case can set a value in one and see in the
  // next how a linked setting moves.
  std::vector<std::string> messages;
  std::string query;
  std::string answer;
};

// Of STARt, STOP, CENTer and SPAN, two fix the other two. STARt 100 and STOP 1000 give a span of
// 900, so CENTer 2000 moves the ends to 2000 - 450 = 1550 and 2000 + 450 = 2450. The links do no
// range check: a full span around CENTer 550 leaves STARt near -999450 with no error queued, and
// only INIT refuses it.
const SettingCase kSettings[] = {
    // STARt and STOP against CENTer and SPAN, as SCPI-99 links them.
    {"start_and_stop_give_center_and_span", {"FREQ:STAR 100;STOP 1000"}, "FREQ:CENT?;SPAN?", "550;900"},
    {"center_keeps_the_span", {"FREQ:STAR 100;STOP 1000", "FREQ:CENT 2000"}, "FREQ:STAR?;STOP?;SPAN?",
     "1550;2450;900"},
    {"span_keeps_the_center", {"FREQ:STAR 100;STOP 1000", "FREQ:SPAN 100"}, "FREQ:STAR?;STOP?;CENT?", "500;600;550"},
    {"start_keeps_the_stop", {"FREQ:CENT 1000;SPAN 200", "FREQ:STAR 0"}, "FREQ:STOP?;CENT?;SPAN?", "1100;550;1100"},
    {"stop_keeps_the_start", {"FREQ:STAR 300", "FREQ:STOP 100"}, "FREQ:STAR?;SPAN?", "300;-200"},
    {"a_negative_span_runs_from_higher_to_lower", {"FREQ:CENT 1000", "FREQ:SPAN -200"}, "FREQ:STAR?;STOP?",
     "1100;900"},
    {"defaults_and_bounds", {}, "FREQ:STAR?;STOP?;CENT?;SPAN?;:FREQ:STAR? MIN;STAR? MAX;STAR? DEF;SPAN? DEF",
     "100;1000;550;900;0;" + kHighest + ";100;900"},
    {"keywords_set_the_bound", {"FREQ:STOP MAX;STAR MIN", "FREQ:CENT DEF"}, "FREQ:STAR?;STOP?",
     "-999449.9997671694;1000549.9997671694"},
    {"units_as_for_frequency", {"FREQ:STAR 1.5 kHz;STOP 0.002MHZ"}, "FREQ:STAR?;STOP?", "1500;2000"},
    {"channel_two_has_its_own", {"SOUR2:FREQ:STAR 5000"}, "FREQ:STAR?;:SOUR2:FREQ:STAR?", "100;5000"},
    // TIME against DWELl: DWELl = TIME / POINts, and POINts keeps TIME.
    {"time_and_points_give_the_dwell", {"SWE:TIME 2;POIN 20"}, "SWE:DWEL?", "0.1"},
    {"points_keep_the_time", {"SWE:TIME 2;POIN 20", "SWE:POIN 40"}, "SWE:TIME?;DWEL?", "2;0.05"},
    {"dwell_sets_the_time", {"SWE:POIN 25;DWEL 0.01"}, "SWE:TIME?;POIN?", "0.25;25"},
    {"time_in_milliseconds", {"SWE:TIME 500 ms"}, "SWE:TIME?", "0.5"},
    {"the_shortest_dwell_is_one_frame_on_the_line", {}, "SWE:DWEL? MIN;TIME? MIN;POIN? MIN;POIN? MAX",
     kShortestDwell + ";0.05208333333333333;2;65535"},
    {"sweep_defaults", {}, "SWE:POIN?;SPAC?;TIME?;DWEL?;DIR?;:FREQ:MODE?;:TRIG:SOUR?;:INIT:CONT?",
     "10;LIN;1;0.1;UP;FIX;IMM;0"},
    {"points_are_rounded", {"SWE:POIN 12.4"}, "SWE:POIN?", "12"},
    {"spacing_direction_mode_and_source", {"SWE:SPAC LOGarithmic;DIR down", "FREQ:MODE LIST", "TRIG2:SEQ:SOUR bus"},
     "SWE:SPAC?;DIR?;:FREQ:MODE?;:TRIG2:SOUR?", "LOG;DOWN;LIST;BUS"},
    {"cw_is_fixed", {"FREQ:MODE SWE", "FREQ:MODE CW"}, "FREQ:MODE?", "FIX"},
    // Lists: up to 1000 points, one dwell or one per point.
    {"a_list_and_its_counts", {"LIST:FREQ 100,2 kHz,3e3;DWEL 0.01,20ms,0.03"},
     "LIST:FREQ?;FREQ:POIN?;:LIST:DWEL?;DWEL:POIN?", "100,2000,3000;3;0.01,0.02,0.03;3"},
    {"the_default_list", {}, "LIST:FREQ?;DWEL?", "1000;0.1"},
    {"a_list_of_a_thousand_points", {"LIST:FREQ " + [] {
       // Starts with "1" so that each further value brings its own comma. The lambda is called on
       // the spot and gives 1,2,...,1000, exactly the most a list holds.
       std::string list = "1";
       for (int i = 2; i <= 1000; ++i) list += "," + std::to_string(i);
       return list;
     }()},
     "LIST:FREQ:POIN?", "1000"},
};

// Each case gets a bench of its own, so no setting carries over to the next. The empty error queue
// matters as much as the answer: a refused message would leave a default in place, which could
// happen to match.
TEST(SweepSettings, EachIsLinkedAndAnsweredAsScpiSays) {
  for (const SettingCase& c : kSettings) {
    SweepBench bench;
    for (const std::string& message : c.messages) bench.run(message);
    EXPECT_EQ(bench.run(c.query), c.answer + "\n") << c.name;
    EXPECT_EQ(bench.errors(), std::vector<int>{}) << c.name;
  }
}

// One message that must queue exactly one error and change nothing, and the query that shows the
// setting untouched.
struct RefusedCase {
  const char* message;
  int error;
  const char* query;  // still answers its default
  const char* answer;
};

// The code tells what was wrong with the value: -222 a number out of range, -131 a unit of the
// wrong kind, -141 a word where a number belongs, -224 a keyword the setting does not have, -241
// one that is known but not fitted (EXT, against NOW with -224). A list is taken whole or not at
// all: in 100,3MHZ the good first value is dropped with the bad one.
const RefusedCase kRefused[] = {
    {"FREQ:STAR 2MHZ", -222, "FREQ:STAR?", "100"},
    {"FREQ:STOP -1", -222, "FREQ:STOP?", "1000"},
    {"FREQ:SPAN 4MHZ", -222, "FREQ:SPAN?", "900"},
    {"FREQ:CENT 1 V", -131, "FREQ:CENT?", "550"},
    {"SWE:POIN 1", -222, "SWE:POIN?", "10"},
    {"SWE:POIN 65536", -222, "SWE:POIN?", "10"},
    {"SWE:POIN TEN", -141, "SWE:POIN?", "10"},
    {"SWE:TIME 0", -222, "SWE:TIME?", "1"},
    {"SWE:TIME -1", -222, "SWE:TIME?", "1"},
    {"SWE:TIME 1e9", -222, "SWE:TIME?", "1"},
    {"SWE:DWEL 0", -222, "SWE:DWEL?", "0.1"},
    {"SWE:TIME 1 HZ", -131, "SWE:TIME?", "1"},
    {"SWE:SPAC CUBIC", -224, "SWE:SPAC?", "LIN"},
    {"SWE:DIR SIDEWAYS", -224, "SWE:DIR?", "UP"},
    {"FREQ:MODE RANDOM", -224, "FREQ:MODE?", "FIX"},
    {"TRIG:SOUR EXT", -241, "TRIG:SOUR?", "IMM"},
    {"TRIG:SOUR NOW", -224, "TRIG:SOUR?", "IMM"},
    {"LIST:FREQ 100,3MHZ", -222, "LIST:FREQ?", "1000"},
    {"LIST:FREQ 100,ten", -141, "LIST:FREQ?", "1000"},
    {"LIST:FREQ", -109, "LIST:FREQ?", "1000"},
    {"LIST:DWEL 0.1,0", -222, "LIST:DWEL?", "0.1"},
    {"INIT:CONT MAYBE", -224, "INIT:CONT?", "0"},
    {"SWE:STEP 10", -241, "SWE:POIN?", "10"},
    {"TRIG:SLOP POS", -241, "TRIG:SOUR?", "IMM"},
};

TEST(SweepSettings, AValueASettingDoesNotTakeIsRefusedAndTheOldOneKept) {
  for (const RefusedCase& c : kRefused) {
    SweepBench bench;
    bench.run(c.message);
    EXPECT_EQ(bench.errors(), std::vector<int>{c.error}) << c.message;
    EXPECT_EQ(bench.run(c.query), std::string(c.answer) + "\n") << c.message;
  }
  SweepBench bench;
  // One value past the limit. The default list of a single point must survive, so the count asked
  // for below is 1, not 1000 values kept from the front.
  std::string tooMany = "LIST:FREQ 1";
  for (int i = 2; i <= 1001; ++i) tooMany += "," + std::to_string(i);
  bench.run(tooMany);
  EXPECT_EQ(bench.errorTexts(), std::vector<std::string>{"-223,\"Too much data;1001 values; a list holds at most 1000\""});
  EXPECT_EQ(bench.run("LIST:FREQ:POIN?"), "1\n");
}

// ---- the checks before the first frame ----------------------------------------

struct RefusedStart {
  const char* name;
  // The bench has also chosen FREQ:MODE SWE by then, so a case for a list or for FIXed has to set
  // the mode again.
  std::vector<std::string> setup;  // after OUTP ON
  int error;
  std::string text;  // in the error's text
};

// Every setting here is accepted when it is sent and fails only together with the others at INIT.
// POINts 1000 with TIME 1 give a dwell of 1 ms against a frame of about 5.2 ms; CENTer 100 with
// SPAN 1000 puts STARt at 100 - 500 = -400 Hz; CENTer 1999000 with SPAN 4000 puts STOP at 2001000
// Hz.
const RefusedStart kRefusedStarts[] = {
    {"fixed_mode", {"FREQ:MODE FIX"}, -221, "FREQuency:MODE is FIXed"},
    {"a_dwell_shorter_than_a_frame", {"SWE:POIN 1000;TIME 1"}, -221,
     "SWEep:DWELl (TIME / POINts) 0.001 s is shorter than one frame on the line at 9600 baud; the shortest is " +
         kShortestDwell + " s"},
    {"a_log_sweep_from_0_hz", {"FREQ:STAR 0;:SWE:SPAC LOG"}, -221, "above 0 Hz"},
    {"a_start_the_links_carried_below_0", {"FREQ:CENT 100;SPAN 1000"}, -222, "STARt (-400 Hz) is out of range"},
    {"a_stop_above_the_highest", {"FREQ:CENT 1999000;SPAN 4000"}, -222, "STOP (2001000 Hz) is out of range (0 to"},
    {"list_dwells_neither_one_nor_one_per_point", {"FREQ:MODE LIST", "LIST:FREQ 1,2,3;DWEL 0.1,0.2"}, -226,
     "LIST:DWELl has 2 values for 3 points"},
    {"a_list_dwell_shorter_than_a_frame", {"FREQ:MODE LIST", "LIST:FREQ 1,2,3;DWEL 0.1,0.005,0.1"}, -221,
     "LIST:DWELl (point 2) 0.005 s is shorter than one frame"},
};

TEST(SweepStart, EveryPointAndDwellIsCheckedBeforeTheFirstFrame) {
  for (const RefusedStart& c : kRefusedStarts) {
    SweepBench bench;
    bench.run("OUTP ON;FREQ:MODE SWE");
    for (const std::string& message : c.setup) bench.run(message);
    bench.run("INIT");
    const std::vector<std::string> texts = bench.errorTexts();
    // Exactly one error also proves that the setup messages queued none of their own. It has to be
    // an ASSERT, because texts[0] is read next.
    ASSERT_EQ(texts.size(), 1u) << c.name;
    // rfind with position 0 matches only at the front of the text, and the comma makes the whole
    // code count.
    EXPECT_EQ(texts[0].rfind(std::to_string(c.error) + ",", 0), 0u) << c.name << ": " << texts[0];
    EXPECT_NE(texts[0].find(c.text), std::string::npos) << c.name << ": " << texts[0];
    // A point or dwell that fails late in the list must still stop the run before its first step
    // is asked for, or the channel would be left part way through.
    EXPECT_TRUE(bench.steps(1).empty()) << c.name;
    EXPECT_EQ(bench.run("STAT:OPER:COND?"), "0\n") << c.name << ": nothing started";
  }
}

TEST(SweepStart, TheShortestDwellNamedIsOneThatRuns) {
  SweepBench bench;
  // The value is fed back just as the error text prints it. With 100 points it stands for a TIME
  // of about 0.5208 s, and rounding on the way must not leave a dwell that is taken for shorter
  // than a frame.
  bench.run("OUTP ON;FREQ:MODE SWE;SWE:POIN 100;DWEL " + kShortestDwell + ";:INIT");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
  SweepBench minimum;
  // The least TIME grows with the points: about 0.052 s for the default 10, ten times that for
  // 100. POINts is therefore set before MIN is asked for.
  minimum.run("OUTP ON;FREQ:MODE SWE;SWE:POIN 100;TIME MIN;:INIT");
  EXPECT_EQ(minimum.errors(), std::vector<int>{});
}

TEST(SweepStart, AChannelThatIsOffOrAlreadyInitiatedIsRefused) {
  SweepBench bench;
  // A fresh bench has its outputs off, and INIT does not switch them on.
  bench.run("FREQ:MODE SWE;:INIT");
  EXPECT_EQ(bench.errorTexts(), std::vector<std::string>{"-221,\"Settings conflict;channel 1 is off; OUTPut1 ON first\""});
  // The first INIT starts the run and the second is refused with -213, so one error is left, not
  // two.
  bench.run("OUTP ON;INIT;INIT");
  EXPECT_EQ(bench.errors(), std::vector<int>{-213});
  // A frame's time is its bits divided by the baud rate, so a rate of 0 gives no shortest dwell to
  // check against. Channel 2 is used because channel 1 is still running and would be refused for
  // that instead.
  bench.generator.baudRate = 0;
  bench.run("SOUR2:FREQ:MODE SWE;:OUTP2 ON;INIT2");
  EXPECT_EQ(bench.errors(), std::vector<int>{-221});
}

// ---- the points: the sender's for the same sweep --------------------------------

TEST(SweepPoints, AreTheSendersPointsOfTheSameSweep) {
  // The two sides describe a sweep differently: the setup by its number of points, the sender by a
  // step or by points per decade. 10 to 100000 Hz is 4 decades, so 10 per decade make 4 * 10 + 1 =
  // 41 points; 20 to 20000 Hz is 3 decades and makes 31.
  struct PointsCase {
    double start, stop;
    uint32_t points;
    bool log, down;
    double senderStep;        // linear: the sender's STEP
    uint32_t senderPerDecade;  // logarithmic: the sender's --log
  } cases[] = {
      {1000, 2000, 5, false, false, 250, 0},
      {1000, 2000, 5, false, true, -250, 0},
      {0.1, 0.3, 3, false, false, 0.1, 0},
      {10, 100000, 41, true, false, 0, 10},
      {10, 100000, 41, true, true, 0, 10},
      {0.1, 1000, 9, true, false, 0, 2},
      {20, 20000, 31, true, false, 0, 10},
  };
  for (const PointsCase& c : cases) {
    SweepSetup setup = defaultSweepSetup();
    setup.start = c.start;
    setup.stop = c.stop;
    setup.points = c.points;
    setup.logarithmic = c.log;
    setup.down = c.down;
    // The setup keeps start and stop as they are and turns round with `down`, while the sender's
    // plan has no direction and takes its ends swapped, with a negative step when linear.
    const double from = c.down ? c.stop : c.start, to = c.down ? c.start : c.stop;
    SweepPlan plan;
    std::string error;
    ASSERT_TRUE(c.log ? planLogSweep(from, to, c.senderPerDecade, &plan, &error)
                      : planLinearSweep(from, to, c.senderStep, &plan, &error))
        << error;
    const std::vector<double> points = sweepPoints(setup);
    ASSERT_EQ(points.size(), plan.count) << c.start << " " << c.stop;
    // Compared for exact equality, not nearness. In doubles 0.1 + 2 * 0.1 is not 0.3, so both
    // sides have to round alike and treat the last point alike.
    for (uint64_t k = 0; k < plan.count; ++k) EXPECT_EQ(points[k], sweepPoint(plan, k)) << c.start << " k=" << k;
  }
}

// Six equal ratios from 30 to 7000 Hz are about 2.48 each, which is no whole number of points per
// decade, so the sender has no plan to compare with.
TEST(SweepPoints, AnyOtherLogSweepHasEqualRatiosFromStartToStop) {
  SweepSetup setup = defaultSweepSetup();
  setup.start = 30;
  setup.stop = 7000;
  setup.points = 7;
  setup.logarithmic = true;
  const std::vector<double> points = sweepPoints(setup);
  ASSERT_EQ(points.size(), 7u);
  // The ends must be the very values set, not what a power or a logarithm rounds them to.
  EXPECT_EQ(points.front(), 30);
  EXPECT_EQ(points.back(), 7000);
  // Runs over the inner points only, as each step reads the neighbour on either side.
  for (std::size_t k = 1; k + 1 < points.size(); ++k)
    EXPECT_NEAR(points[k + 1] / points[k], points[k] / points[k - 1], 1e-12);
}

// ---- running ------------------------------------------------------------------

TEST(SweepRun, StepsGoOutOnAbsoluteDeadlinesAndThePassEndsAfterTheLastDwell) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE SWE;STAR 1000;STOP 2000;:SWE:POIN 5;TIME 0.05");
  // The fake clock stands still during run(), so the time read before INIT is exactly the time of
  // the first step.
  const uint64_t start = bench.clock;
  bench.run("INIT");
  // 8 is the sweeping bit of the operation condition register; 32, seen in the trigger tests, is
  // waiting for a trigger. FREQuency? is compared through answerOf because a frequency is answered
  // as the nearest the tuning word can give, not as 1000.
  EXPECT_EQ(bench.run("STAT:OPER:COND?;:FREQ?"), "8;" + bench.answerOf(1000) + "\n");
  // Five points in 50 ms go out at 0, 10, 20, 30 and 40 ms. The last is held for its own 10 ms, so
  // one microsecond before 50 ms the pass must still be on.
  bench.runUntil(start + 49999);
  EXPECT_EQ(bench.run("STAT:OPER:COND?;:FREQ?"), "8;" + bench.answerOf(2000) + "\n") << "the last point's dwell is still on";
  bench.runUntil(start + 50000);
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "0\n");
  const std::vector<AskedFrame> steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 5u);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_EQ(steps[k].at, start + k * 10000) << k;
    EXPECT_EQ(steps[k].word, bench.wordOf(1000 + 250.0 * k)) << k;
  }
  EXPECT_EQ(bench.errors(), std::vector<int>{});
}

TEST(SweepRun, ALateStepNeverDelaysTheOnesAfterItNorDoTheDeadlinesDrift) {
  SweepBench bench;
  // 999 points in 7 s: a dwell of 7007.007... microseconds, which no whole
  // number of them is: summed dwells would drift by 7 us over the pass.
  bench.run("OUTP ON;FREQ:MODE SWE;STAR 1000;STOP 1998;:SWE:POIN 999;TIME 7");
  const uint64_t start = bench.clock;
  bench.run("INIT");
  bench.clock = start + 35500;  // the loop woke 30 ms late: the five steps due go out at once
  // Called directly, because runUntil would stop at each deadline on the way and nothing would be
  // late. Deadlines at about 7, 14, 21, 28 and 35 ms have passed by 35.5 ms, so one call must ask
  // for all five.
  stepRuns(&bench.generator);
  bench.endFrames(true);
  std::vector<AskedFrame> steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 6u);
  for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(steps[k].at, start + 35500) << k;
  bench.runUntil(start + 7000000);
  steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 999u);
  // Step 6 is due at 42042 us and must be on time although the five before it were late: each
  // deadline counts from the start of the pass, not from the step before.
  for (std::size_t k = 6; k < steps.size(); ++k) {
    ASSERT_EQ(steps[k].at, start + static_cast<uint64_t>(std::llround(k * 7e6 / 999))) << k;
  }
  // 998 * 7000000 / 999 rounds to 6992993. Adding a dwell of 7007 us 998 times would give 6992986.
  EXPECT_EQ(steps.back().at, start + 6992993u);
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "0\n");
}

TEST(SweepRun, AListHoldsEachPointForItsOwnDwellOrTheOneForAll) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE LIST;:LIST:FREQ 300,100,200;DWEL 0.01,0.02,0.03");
  const uint64_t start = bench.clock;
  bench.run("INIT");
  bench.runUntil(start + 60000);
  std::vector<AskedFrame> steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 3u);
  // Each offset is the sum of the dwells before it: 0, 10 ms, 10 + 20 = 30 ms. The third dwell of
  // 30 ms only shows in the pass ending at 60 ms.
  const uint64_t offsets[] = {0, 10000, 30000};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(steps[k].at, start + offsets[k]);
  // The list is sent in the order given, not sorted: 300 Hz goes first though it is the highest.
  EXPECT_EQ(steps[0].word, bench.wordOf(300));
  EXPECT_EQ(bench.run("STAT:OPER:COND?;:FREQ?"), "0;" + bench.answerOf(200) + "\n");
  bench.run("LIST:DWEL 0.02");
  const uint64_t again = bench.clock;
  bench.run("INIT");
  bench.runUntil(again + 60000);
  steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 6u);
  // bench.steps keeps both passes, so 3 to 5 are the second one. With one dwell of 20 ms for all
  // points, the third comes 40 ms after the first.
  EXPECT_EQ(steps[5].at - steps[3].at, 40000u);
}

TEST(SweepRun, ContinuousRunsPassAfterPassWithoutDriftUntilAbortedAndStayStopped) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 4;TIME 0.04");
  const uint64_t start = bench.clock;
  bench.run("INIT:CONT ON");
  bench.runUntil(start + 39999);
  bench.clock = start + 43000;  // the loop woke 3 ms late at the end of the first pass
  // Three whole passes of 4 steps and the first step of the fourth, due at 120 ms, make 13; the
  // next is due at 130 ms, past the 125 ms run here.
  bench.runUntil(start + 3 * 40000 + 5000);
  std::vector<AskedFrame> steps = bench.steps(1);
  ASSERT_EQ(steps.size(), 13u);
  // Step 4 opens the second pass and goes out 3 ms late, at 43 ms. Step 5 is back on 50 ms, so a
  // pass starts from where the last one was due to end, not from when the loop woke.
  for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k].at, start + (k == 4 ? 43000 : k * 10000)) << k;
  EXPECT_EQ(bench.run("INIT:CONT?;:STAT:OPER:COND?"), "1;8\n");
  // ABORt has to switch INIT:CONT off as well, or the next pass would start straight away.
  bench.run("ABOR");
  bench.runUntil(start + 10 * 40000);
  EXPECT_EQ(bench.steps(1).size(), 13u);
  EXPECT_EQ(bench.run("INIT:CONT?;:STAT:OPER:COND?"), "0;0\n");
  // CONTinuous OFF lets the pass under way end, then stops.
  bench.run("INIT:CONT ON");
  const uint64_t second = bench.clock;
  // Two of the four steps are out at 15 ms. The other two must still follow after OFF, and no new
  // pass.
  bench.runUntil(second + 15000);
  bench.run("INIT:CONT OFF");
  bench.runUntil(second + 200000);
  EXPECT_EQ(bench.steps(1).size(), 13u + 4u);
  EXPECT_EQ(bench.errors(), std::vector<int>{});
}

TEST(SweepRun, ABusTriggerStartsWhatWaitsForIt) {
  SweepBench bench;
  // With nothing waiting, the trigger is not kept for later: it is ignored and queues -211.
  bench.run("*TRG");
  EXPECT_EQ(bench.errors(), std::vector<int>{-211});
  bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 2;TIME 0.02;:TRIG:SOUR BUS;:INIT");
  bench.runUntil(bench.clock + 100000);
  EXPECT_TRUE(bench.steps(1).empty());
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "32\n");
  // The deadlines count from the trigger, not from INIT 100 ms earlier.
  const uint64_t triggered = bench.clock;
  bench.run("*TRG");
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "8\n");
  bench.runUntil(triggered + 20000);
  ASSERT_EQ(bench.steps(1).size(), 2u);
  EXPECT_EQ(bench.steps(1)[0].at, triggered);
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "0\n");
  // Continuous on BUS: each pass waits for its own trigger.
  bench.run("INIT:CONT ON");
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "32\n");
  bench.run("TRIG");  // TRIGger[:IMMediate], whatever the source
  bench.runUntil(bench.clock + 20000);
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "32\n");
  EXPECT_EQ(bench.steps(1).size(), 4u);
  // A source of IMMediate starts one that waits.
  bench.run("TRIG:SOUR IMM");
  EXPECT_EQ(bench.run("STAT:OPER:COND?"), "8\n");
  // Continuous is still on here, so passes would follow each other now that the source is
  // IMMediate.
  bench.run("ABOR");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
}

TEST(SweepRun, AbortStopsAfterTheFrameOnTheLineAndTheChannelKeepsIt) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE LIST;:LIST:FREQ 100,200,300,400,500;DWEL 0.01");
  bench.fastLine = false;  // a slow line: the steps pile up behind the one on it
  const uint64_t start = bench.clock;
  bench.run("INIT");
  // The clock jumps past the deadlines at 0, 10 and 20 ms, so the frames for 100, 200 and 300 Hz
  // are all in line at once.
  bench.clock = start + 25000;
  stepRuns(&bench.generator);
  ASSERT_EQ(bench.pending.size(), 3u);
  bench.endFirstFrame(true);  // 100 Hz went out whole; 200 Hz is on the line, 300 Hz waits
  bench.run("ABOR");
  // Only the 300 Hz frame can be taken back. The 200 Hz one is already on the line and has to be
  // let out.
  EXPECT_EQ(bench.withdrawn, std::vector<uint64_t>{bench.steps(1)[2].ticket});
  EXPECT_EQ(bench.run("FREQ?"), bench.answerOf(100) + "\n") << "what went out whole last";
  bench.endFrames(true);
  bench.runUntil(start + 100000);
  EXPECT_EQ(bench.steps(1).size(), 3u);
  // The channel's frequency follows the frames that went out whole, so it moves to 200 Hz after
  // the abort, once that frame has ended.
  EXPECT_EQ(bench.run("FREQ?;:STAT:OPER:COND?"), bench.answerOf(200) + ";0\n");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
}

struct Interruption {
  const char* command;
  const char* why;  // the end of the server's line
};

// OUTP ON is here too, although the output is on already: it ends a run just as OUTP OFF does.
// Both dialects' commands count, and each gives the reason that closes the server's line.
const Interruption kInterruptions[] = {
    {"FREQ 500", "FREQuency"},
    {"C1:BSWV FRQ,500", "BSWV"},
    {"OUTP OFF", "OUTPut OFF"},
    {"OUTP ON", "OUTPut ON"},
    {"C1:OUTP OFF", "OUTPut OFF"},
    {"*RST", "*RST"},
    {"ABOR", "ABORt"},
};

TEST(SweepRun, ACommandThatChangesTheChannelsFrequencyStopsItsRunFirst) {
  for (const Interruption& c : kInterruptions) {
    SweepBench bench;
    bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 10;TIME 1");
    const uint64_t start = bench.clock;
    // One client starts the run and another interrupts it: a run belongs to the channel, not to
    // the client that started it.
    bench.run("INIT", &bench.other);
    // Ten points in 1 s are 100 ms apart, so by 250 ms the steps at 0, 100 and 200 ms are out: the
    // "3 points, 0.250 s" of the line below.
    bench.runUntil(start + 250000);
    bench.run(c.command);
    bench.runUntil(start + 2000000);
    EXPECT_EQ(bench.steps(1).size(), 3u) << c.command;
    ASSERT_FALSE(bench.said.empty()) << c.command;
    // A command may say a line of its own after the run's, so the line about stopping is the last
    // one or the one before it.
    const std::string& last = bench.said.back().find("stopped") != std::string::npos ? bench.said.back()
                                                                                       : bench.said.end()[-2];
    EXPECT_EQ(last, "channel 1: sweep of 10 points from 100 to 1000 Hz stopped after 3 points, 0.250 s: " +
                        std::string(c.why))
        << c.command;
    EXPECT_EQ(bench.run("STAT:OPER:COND?"), "0\n") << c.command;
  }
}

TEST(SweepRun, AStuckLineStopsTheRunAndOwesItsStarter240) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 10;TIME 0.1");
  const uint64_t start = bench.clock;
  // Set before INIT, so that the steps stay on the line until the test ends them, whole or not.
  bench.fastLine = false;
  bench.run("INIT", &bench.other);
  bench.runUntil(start + 10000);
  bench.endFirstFrame(true);
  bench.endFirstFrame(false);  // the second step did not go out whole
  bench.runUntil(start + 500000);
  EXPECT_EQ(bench.steps(1).size(), 2u);
  // The channel stays at 100 Hz: the step that failed never counts as its frequency.
  EXPECT_EQ(bench.run("STAT:OPER:COND?;:FREQ?"), "0;" + bench.answerOf(100) + "\n");
  EXPECT_EQ(bench.errors(), std::vector<int>{}) << "owed to the client that started it only";
  // The starter sends one more message before its queue is read; by then the error owed to it must
  // have arrived.
  bench.run("*OPC", &bench.other);
  EXPECT_EQ(bench.errorTexts(&bench.other),
            std::vector<std::string>{"-240,\"Hardware error;a step of channel 1's sweep did not go out whole\""});
  EXPECT_NE(bench.said.back().find("stopped after 2 points, 0.010 s: a step did not go out whole"), std::string::npos)
      << bench.said.back();
}

TEST(SweepRun, OpcWaitsForARunStartedWithoutContinuous) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 2;TIME 0.02");
  EXPECT_FALSE(runsPending(bench.generator));
  bench.run("INIT;*OPC?");
  EXPECT_TRUE(bench.awaited);
  EXPECT_TRUE(runsPending(bench.generator));
  bench.runUntil(bench.clock + 20000);
  EXPECT_FALSE(runsPending(bench.generator));
  // The source stays BUS for the rest of the test, so the continuous run below is waiting for a
  // trigger as well, and still does not count as pending.
  bench.run("TRIG:SOUR BUS;:INIT");
  EXPECT_TRUE(runsPending(bench.generator)) << "one waiting for its trigger is yet to end";
  bench.run("ABOR;INIT:CONT ON");
  EXPECT_FALSE(runsPending(bench.generator)) << "a continuous run never ends by itself";
}

TEST(SweepRun, TheOperationRegisterLatchesRisingBitsForEveryClient) {
  SweepBench bench;
  // The enable mask and *SRE are set by one client only, and the other keeps its own mask of 0.
  bench.run("STAT:OPER:ENAB 8;*SRE 128");
  bench.run("OUTP ON;FREQ:MODE SWE;:SWE:POIN 2;TIME 0.02;:TRIG:SOUR BUS;:INIT");
  bench.run("*TRG", &bench.other);
  bench.runUntil(bench.clock + 50000);
  // 128 is the operation summary bit and 64 the request for service, which is there because *SRE
  // 128 lets bit 7 raise it.
  EXPECT_EQ(bench.run("*STB?"), "192\n") << "bit 7 summarises the enabled events, and asks for service";
  // 40 is 32 + 8: waiting rose at INIT and sweeping at *TRG, and both stay latched after the
  // condition is back to 0. Reading EVENt? clears it, so the second one gives 0 and *STB? drops to
  // 0 too.
  EXPECT_EQ(bench.run("STAT:OPER:COND?;EVEN?;EVEN?"), "0;40;0\n");
  EXPECT_EQ(bench.run("*STB?"), "0\n");
  EXPECT_EQ(bench.run("STAT:OPER:EVEN?;ENAB?", &bench.other), "8;0\n") << "what rose before its first message is not its";
  // *CLS comes after INIT in the same message, so it clears the sweeping event that has just
  // risen. The pass is still under way, but a bit that stays set does not latch again.
  bench.run("TRIG:SOUR IMM;:INIT;*CLS");
  EXPECT_EQ(bench.run("STAT:OPER?"), "0\n");
  bench.run("STAT:PRES");
  EXPECT_EQ(bench.run("STAT:OPER:ENAB?"), "0\n");
}

TEST(SweepRun, TheServerSaysOneLinePerPassStartedAndEnded) {
  SweepBench bench;
  bench.run("OUTP ON;FREQ:MODE SWE;STAR 10;STOP 100000;:SWE:POIN 41;SPAC LOG;TIME 0.41");
  // Drops what the setup made the server say, so that the whole of `said` can be compared.
  bench.said.clear();
  bench.run("INIT");
  bench.runUntil(bench.clock + 410000);
  EXPECT_EQ(bench.said, (std::vector<std::string>{
                            "channel 1: sweep of 41 points from 10 to 100000 Hz started (0.410 s)",
                            "channel 1: sweep of 41 points from 10 to 100000 Hz ended after 0.410 s",
                        }));
  bench.said.clear();
  // The line for a list names its lowest and highest points, 100 and 900 Hz, not its first and
  // last, which are 900 and 500 Hz.
  bench.run("FREQ:MODE LIST;:LIST:FREQ 900,100,500;DWEL 0.01;:INIT");
  bench.runUntil(bench.clock + 40000);
  EXPECT_EQ(bench.said, (std::vector<std::string>{
                            "channel 1: list of 3 points, 100 to 900 Hz started (0.030 s)",
                            "channel 1: list of 3 points, 100 to 900 Hz ended after 0.030 s",
                        }));
}

TEST(SweepRun, ResetStopsEveryRunAndPutsBackTheDefaults) {
  SweepBench bench;
  // Both channels are running, one continuous and one a single list, so *RST must reach each of
  // them whichever way it was started.
  bench.run("OUTP ON;OUTP2 ON;FREQ:MODE SWE;STAR 5;:SWE:POIN 3;TIME 30;:SOUR2:FREQ:MODE LIST;:INIT:CONT ON;:INIT2");
  // Counted over all frames, not just the steps, so it also shows that *RST itself asks for none.
  const std::size_t frames = bench.asked.size();
  bench.run("*RST");
  // 100 s is more than three passes of the 30 s sweep, so a run left going would have sent steps
  // by then.
  bench.runUntil(bench.clock + 100000000);
  EXPECT_EQ(bench.asked.size(), frames) << "nothing sent";
  EXPECT_EQ(bench.run("STAT:OPER:COND?;:FREQ:MODE?;STAR?;:SWE:POIN?;TIME?;:INIT:CONT?;:SOUR2:FREQ:MODE?;:OUTP?"),
            "0;FIX;100;10;1;0;FIX;0\n");
}

TEST(Options, ThereAreNone) {
  SweepBench bench;
  // IEEE 488.2 has a device without options answer 0, not an empty line.
  EXPECT_EQ(bench.run("*OPT?"), "0\n");
}

}  // namespace
