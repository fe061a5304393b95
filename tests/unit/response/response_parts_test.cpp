// The response sweep's parts: its points, the 1-2-5 scale decisions, the
// median, the -3 dB point, the SVG's curves and gaps, files written whole,
// and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/response/autoscale.h"
#include "tools/response/bode_svg.h"
#include "tools/response/median.h"
#include "tools/response/response_output.h"
#include "tools/response/response_points.h"
#include "tools/common/whole_file.h"
#include "tools/scope/scope_family.h"
#include "tools/send/send_options.h"

namespace {

// Checks the parts of the frequency response tool one at a time, with no scope and no generator.
// Planned frequencies, scale choices, medians and the -3 dB point are compared with values worked
// out by hand. point() builds measured points for the curve tests, and count() and pathOf() take
// the finished SVG text apart. The file tests write into gtest's temporary folder and clear up
// after themselves. The last test feeds whole command lines to parseSendOptions and looks for a
// piece of each refusal's message.
const ScopeFamily& rigol() { return *findScopeFamily(builtInScopeFamilies(), "rigol"); }

// The flag after the count picks linear spacing. Without it neighbours keep one ratio: 5 points
// from 10 to 100000 are 4 steps over 4 decades, so each is 10 times the last. The ends are
// compared exactly, the points between within rounding.
TEST(ResponsePoints, CountsIncludeBothEnds) {
  std::vector<double> p;
  std::string error;
  ASSERT_TRUE(planResponseCount(10, 100000, 5, false, &p, &error));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p.front(), 10);
  EXPECT_EQ(p.back(), 100000);
  EXPECT_NEAR(p[1], 100, 1e-9);
  EXPECT_NEAR(p[2], 1000, 1e-9);
  ASSERT_TRUE(planResponseCount(100, 500, 5, true, &p, &error));
  EXPECT_EQ(p, (std::vector<double>{100, 200, 300, 400, 500}));
  ASSERT_TRUE(planResponseCount(1000, 10, 3, false, &p, &error));  // downwards
  EXPECT_NEAR(p[1], 100, 1e-9);
  // A single point is the start frequency, and the end is left out.
  ASSERT_TRUE(planResponseCount(5, 50, 1, false, &p, &error));
  EXPECT_EQ(p, std::vector<double>{5});
  EXPECT_FALSE(planResponseCount(0, 100, 5, false, &p, &error));
  EXPECT_NE(error.find("above 0"), std::string::npos);
  EXPECT_FALSE(planResponseCount(0, 100, 3, true, &p, &error)) << "no period at 0 Hz, linear or not";
  // The end frequency must be above 0 as well, not just the start.
  EXPECT_FALSE(planResponsePerDecade(10, 0, 3, &p, &error));
}

TEST(ResponsePoints, PerDecadeKeepsEachPointAsItFallsAndEndsOnTo) {
  std::vector<double> p;
  std::string error;
  // Two points a decade have a ratio of the square root of 10, so the second is 31.6 Hz, and two
  // decades give 4 steps and 5 points.
  ASSERT_TRUE(planResponsePerDecade(10, 1000, 2, &p, &error));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_NEAR(p[1], 31.6227766, 1e-6);
  EXPECT_EQ(p.back(), 1000);
  // After 10 and 100 the next point would be 1000, past the end, so the end itself closes the list
  // although it is less than a decade away.
  ASSERT_TRUE(planResponsePerDecade(10, 500, 1, &p, &error));
  EXPECT_EQ(p, (std::vector<double>{10, 100, 500}));
  // When start and end are the same the frequency is listed once, not twice.
  ASSERT_TRUE(planResponsePerDecade(10, 10, 5, &p, &error));
  EXPECT_EQ(p, std::vector<double>{10});
  EXPECT_FALSE(planResponsePerDecade(1e-3, 1e9, 1000, &p, &error)) << "12 decades of 1000 is too many";
}

TEST(Autoscale, StepsAreOneTwoFive) {
  // The double just below 0.2 stands for a value spoilt by rounding: it must give 0.2 and not slip
  // on to 0.5. The tolerance grows with the step, so small and large steps are held equally tight.
  const struct {
    double value, step;
  } cases[] = {{1, 1}, {1.01, 2}, {2, 2}, {2.1, 5}, {5, 5}, {5.5, 10}, {0.2, 0.2}, {0.19999999999999998, 0.2},
               {0.0031, 0.005}, {12, 20}, {0.0009, 0.001}};
  for (const auto& c : cases) EXPECT_NEAR(stepAtOrAbove(c.value), c.step, c.step * 1e-12) << c.value;
}

// The upper edge counts as clipped and the lower edge still fits: of 8 V, 7.6 V is the 95 % and
// 1.6 V the 20 %.
TEST(Autoscale, VerdictsAtTheirEdges) {
  // 1 V/div, 8 divisions: 8 V of screen.
  EXPECT_EQ(judgeScale(true, 7.6, 1, rigol()), ScaleVerdict::Clipped);  // 95 %
  EXPECT_EQ(judgeScale(true, 7.59, 1, rigol()), ScaleVerdict::Fits);
  EXPECT_EQ(judgeScale(true, 1.6, 1, rigol()), ScaleVerdict::Fits);     // a fifth
  EXPECT_EQ(judgeScale(true, 1.59, 1, rigol()), ScaleVerdict::Small);
  // A reading that is not valid is judged as clipped whatever its number, so the sweep tries a
  // larger scale before it gives up.
  EXPECT_EQ(judgeScale(false, 0, 1, rigol()), ScaleVerdict::Clipped);
}

TEST(Autoscale, NextScalesAimAtTheMiddleAndStayInRange) {
  // From 1 V/div, 2.5 times is 2.5, and the step above is 5. From 0.2 it is 0.5, which is a step
  // already and stays.
  EXPECT_EQ(nextScale(ScaleVerdict::Clipped, 8, 1, rigol()), 5);      // 2.5 times, up to a step
  EXPECT_EQ(nextScale(ScaleVerdict::Clipped, 8, 0.2, rigol()), 0.5);
  EXPECT_EQ(nextScale(ScaleVerdict::Clipped, 80, 10, rigol()), 10);   // the most there is
  EXPECT_NEAR(nextScale(ScaleVerdict::Small, 0.1, 1, rigol()), 0.05, 1e-12);  // 0.1 V at 60 %: 0.0208 -> 0.05
  EXPECT_EQ(nextScale(ScaleVerdict::Small, 1e-5, 0.001, rigol()), 0.001);     // the least there is
  // Aiming at 60 % leaves room for rounding up. A step is at most 2.5 times the scale asked for,
  // so the trace ends between 24 % and 60 % of the screen, inside the limits of a fit. For 9 V: 9
  // / 4.8 = 1.875, up to 2 V/div, which is 56 %.
  for (double vpp : {0.011, 0.05, 0.3, 1.7, 9.0}) {
    const double scale = nextScale(ScaleVerdict::Small, vpp, 10, rigol());
    EXPECT_EQ(judgeScale(true, vpp, scale, rigol()), ScaleVerdict::Fits) << vpp;
  }
  // 4 periods of 1 kHz on 12 divisions: 333 us -> 500 us a division.
  EXPECT_NEAR(timebaseFor(1000, 4, rigol()), 0.0005, 1e-15);
}

TEST(Median, MiddleOrMeanOfTheTwoMiddle) {
  EXPECT_EQ(medianOf({3}), 3);
  EXPECT_EQ(medianOf({10, 50, 12}), 12);
  // Sorted, the values are 1, 3, 4, 100, and the mean of 3 and 4 is 3.5. The outlier does not pull
  // the result.
  EXPECT_EQ(medianOf({4, 1, 3, 100}), 3.5);
  EXPECT_EQ(medianOf({-5, -1, -3}), -3);
}

// A voltage of 0 makes an invalid reading, which is how the tests below write a gap. The phase
// needs its own flag because 0 degrees is a real phase.
ResponsePoint point(double hz, double vin, double vout, double phase, bool phaseValid = true) {
  ResponsePoint p;
  p.hz = hz;
  p.vin = Reading{vin > 0, vin};
  p.vout = Reading{vout > 0, vout};
  p.phase = Reading{phaseValid, phase};
  return p;
}

TEST(Minus3Db, InterpolatedOnTheLogAxisBetweenItsNeighbours) {
  // Gains 0, -1, -5 dB: -3 falls halfway from 100 to 1000 Hz on the log axis.
  const double g1 = std::pow(10.0, -1 / 20.0), g5 = std::pow(10.0, -5 / 20.0);
  // From -1 to -5 dB the curve passes -3 after 2 of 4 dB, so the crossing is at 10^2.5, about 316
  // Hz.
  std::vector<ResponsePoint> points{point(10, 1, 1, 0), point(100, 1, g1, -10), point(1000, 1, g5, -50)};
  double hz = 0;
  ASSERT_TRUE(minus3DbFrequency(points, &hz));
  EXPECT_NEAR(hz, std::sqrt(100.0 * 1000.0), 1e-6);
  // Relative to the first gain, not to 0 dB.
  for (ResponsePoint& p : points) p.vout.value *= 4;
  // Four times the output adds about 12 dB to each gain, leaving them near 12, 11 and 7 dB. A
  // fixed -3 dB line would not be crossed at all, yet the answer must stay the same.
  ASSERT_TRUE(minus3DbFrequency(points, &hz));
  EXPECT_NEAR(hz, std::sqrt(100.0 * 1000.0), 1e-6);
  // A gap is stepped over; a curve that never falls 3 dB has none.
  std::vector<ResponsePoint> gapped{point(10, 1, 1, 0), point(100, 1, 0, 0), point(1000, 1, g5, 0)};
  // The point at 100 Hz has no gain. A straight line from 10 to 1000 Hz would cross near 158 Hz,
  // but the test asks just for a place between the two.
  ASSERT_TRUE(minus3DbFrequency(gapped, &hz));
  EXPECT_GT(hz, 10);
  EXPECT_LT(hz, 1000);
  EXPECT_FALSE(minus3DbFrequency({point(10, 1, 1, 0), point(100, 1, g1, 0)}, &hz));
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Returns the drawing commands of the path with this class, or an empty string if there is none.
// It relies on class being the path's first attribute and on d following it.
std::string pathOf(const std::string& svg, const std::string& cls) {
  const std::size_t at = svg.find("<path class=\"" + cls + "\"");
  if (at == std::string::npos) return std::string();
  const std::size_t d = svg.find(" d=\"", at) + 4;
  return svg.substr(d, svg.find('"', d) - d);
}

TEST(BodeSvg, BothCurvesWithAStrokeAfterEachGapAndTheMarker) {
  const double g5 = std::pow(10.0, -5 / 20.0);
  // The gain is missing at the third point and the phase at the fourth, so the two curves break at
  // different places and a shared gap would show.
  std::vector<ResponsePoint> points{point(10, 1, 1, -1), point(100, 1, 0.99, -6), point(300, 1, 0, -20),
                                    point(1000, 1, g5, -45, false), point(10000, 1, 0.1, -84)};
  const std::string svg = bodeSvg(points, "RC <low-pass> & more");
  EXPECT_EQ(svg.compare(0, 5, "<?xml"), 0);
  EXPECT_NE(svg.find("RC &lt;low-pass&gt; &amp; more"), std::string::npos);
  const std::string gain = pathOf(svg, "gain"), phase = pathOf(svg, "phase");
  // Each stroke starts with one M and goes on with L: 10 to 100 Hz, then 1000 to 10000 Hz, make
  // two of each.
  EXPECT_EQ(count(gain, "M"), 2) << "the gain is missing at 300 Hz: " << gain;
  EXPECT_EQ(count(gain, "L"), 2) << gain;
  // The second phase stroke is the lone point at 10 kHz, which still gets its own M.
  EXPECT_EQ(count(phase, "M"), 2) << "the phase is missing at 1 kHz: " << phase;
  EXPECT_EQ(count(svg, "class=\"minus3db\""), 1);
  EXPECT_NE(svg.find("Gain (dB)"), std::string::npos);
  EXPECT_NE(svg.find("Frequency (Hz)"), std::string::npos);
  // The angle brackets tie the match to the whole text of a label, so a longer one that contains
  // it does not count.
  EXPECT_NE(svg.find(">1 k<"), std::string::npos) << "a label at each decade";
  EXPECT_NE(svg.find(">10 k<"), std::string::npos);
  EXPECT_EQ(count(svg, "<svg"), 1);
  EXPECT_EQ(count(svg, "</svg>"), 1);
  const std::string flat = bodeSvg({point(10, 1, 1, 0), point(20, 1, 1, 0)}, "flat");
  EXPECT_EQ(count(flat, "class=\"minus3db\""), 0);
  // With no points there may be an empty path or no path; pathOf gives an empty string for both.
  EXPECT_EQ(count(pathOf(bodeSvg({}, "none"), "gain"), "M"), 0);
}

TEST(BodeSvg, EngineeringLabels) {
  EXPECT_EQ(engineeringText(1000), "1 k");
  EXPECT_EQ(engineeringText(20), "20");
  EXPECT_EQ(engineeringText(1e6), "1 M");
  EXPECT_EQ(engineeringText(0.5), "500 m");
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// False also when the folder is there already. The Windows call takes no mode argument.
bool makeFolder(const std::string& path) {
#ifdef _WIN32
  return ::mkdir(path.c_str()) == 0;
#else
  return ::mkdir(path.c_str(), 0700) == 0;
#endif
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

TEST(WholeFile, ReplacesTheFileAndLeavesNoPart) {
  const std::string path = ::testing::TempDir() + "response-whole.csv";
  // A file left by an earlier run would hide whether the first write creates one. The result is
  // ignored, as usually there is nothing to remove.
  std::remove(path.c_str());
  std::string reason;
  ASSERT_TRUE(writeWholeFile(path, "old\n", &reason)) << reason;
  ASSERT_TRUE(writeWholeFile(path, "new\n", &reason)) << reason;
  EXPECT_EQ(readFile(path), "new\n");
  EXPECT_FALSE(exists(path + ".part"));
  // A folder where FILE.part would go: the write fails, the file stays.
  ASSERT_TRUE(makeFolder(path + ".part"));
  EXPECT_FALSE(writeWholeFile(path, "newer\n", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(readFile(path), "new\n");
  ::rmdir((path + ".part").c_str());
  // The folder and the file both have to go, or makeFolder would fail on the next run.
  std::remove(path.c_str());
  EXPECT_FALSE(writeWholeFile(::testing::TempDir() + "no-such-folder/x.csv", "x", &reason));
}

// Puts the program name first, as argv has it. The pointers refer to string literals, so they
// outlive the list they came in.
std::vector<const char*> args(std::initializer_list<const char*> words) {
  std::vector<const char*> v{"wavedesk-send"};
  v.insert(v.end(), words);
  return v;
}

TEST(ResponseOptions, TheCommandLine) {
  SendOptions o;
  std::string error;
  // The error is cleared before each parse, so the text of an earlier refusal cannot satisfy a
  // later check.
  auto parse = [&](std::initializer_list<const char*> words) {
    const std::vector<const char*> v = args(words);
    error.clear();
    return parseSendOptions(static_cast<int>(v.size()), v.data(), &o, &error);
  };
  ASSERT_TRUE(parse({"--port", "/dev/ttyUSB0", "--json", "response", "--scope", "10.0.0.5:5555", "--from", "10",
                     "--to", "100k", "--points", "31", "--channel", "2", "--in", "3", "--out", "4", "--settle", "0",
                     "--average", "5", "--csv", "a.csv", "--svg=b.svg", "--family", "siglent"}))
      << error;
  EXPECT_EQ(o.command, SendCommand::Response);
  EXPECT_EQ(o.port, "/dev/ttyUSB0");
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.response.scope.port, 5555);
  EXPECT_EQ(o.response.to, 100000);
  EXPECT_EQ(o.response.points, 31u);
  // Zero says that no density was given: --points and --per-decade exclude each other.
  EXPECT_EQ(o.response.perDecade, 0u);
  EXPECT_EQ(o.response.channel, 2);
  EXPECT_EQ(o.response.in, 3);
  EXPECT_EQ(o.response.out, 4);
  EXPECT_EQ(o.response.settleMillis, 0);
  EXPECT_EQ(o.response.average, 5u);
  EXPECT_EQ(o.response.svg, "b.svg");
  EXPECT_EQ(o.response.family, "siglent");
  ASSERT_TRUE(parse({"response", "--scope", "h:1", "--from", "1", "--to", "10", "--json"})) << error;
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.response.perDecade, kDefaultPerDecade);
  // The same options object held 0 from the first command line, so -1 here shows that a parse
  // starts again from the defaults.
  EXPECT_EQ(o.response.settleMillis, -1);
  ASSERT_TRUE(parse({"response", "--scope", "h:1", "--from", "1", "--to", "10", "--log", "7"})) << error;
  EXPECT_EQ(o.response.perDecade, 7u) << "--log is --per-decade, as sweep reads it";

  // The text is a fragment the message must contain. In the row with just --in 2, the output
  // channel was not given and stands at 2, hence the clash.
  const struct {
    std::initializer_list<const char*> words;
    const char* error;
  } refused[] = {
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--lin", "--per-decade", "3"}, "--lin"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--lin"}, "--lin needs --points"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--points", "3", "--per-decade", "3"}, "give one"},
      {{"response", "--from", "1", "--to", "10"}, "needs --scope"},
      {{"response", "--scope", "h:1", "--to", "10"}, "--from"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--in", "2"}, "same scope channel"},
      {{"response", "--scope", "h:1", "--from", "x", "--to", "10"}, "--from 'x' is not understood"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--channel", "3"}, "channels 1 and 2"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--average", "0"}, "--average"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "--dwell", "5"}, "unknown option --dwell"},
      {{"response", "--scope", "h:1", "--from", "1", "--to", "10", "extra"}, "options only"},
      {{"response", "--scope", "h", "--from", "1", "--to", "10", "--scope", "a b"}, "is no address"},
      {{"--dry-run", "response", "--scope", "h:1", "--from", "1", "--to", "10"}, "do not go before response"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(parse(r.words)) << r.error;
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
  // Help is accepted without the options a sweep needs, and the command is kept beside it.
  ASSERT_TRUE(parse({"response", "--help"}));
  EXPECT_TRUE(o.help);
  EXPECT_EQ(o.command, SendCommand::Response);
}

}  // namespace
