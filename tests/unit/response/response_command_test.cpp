// wavedesk-send response run whole on the fake port and the fake scope: the
// generator's frames set the scope's frequency; Ctrl+C after the point in
// flight gives 130 and files with what was measured; a scope that cannot be
// reached, or names no family, ends it before any frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/app_state.h"
#include "link/tuning_word.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/response/fake_scope.h"
#include "tools/response/terminal.h"
#include "tools/send/response_command.h"

bool standardErrorIsTerminal() { return false; }

namespace {

// The frequency of the last frame on the fake port.
void followTheGenerator(const std::string&) {
  const std::vector<uint8_t>& b = fake.bytesWritten;
  // Queries sent before the first frame, such as *IDN?, leave the scope at point -1.
  if (b.size() < 5) return;
  const std::size_t at = b.size() - 5;
  // A frame's last four bytes are the tuning word, lowest byte first: 9C C4 20 00 is 2147484. The
  // top byte is widened before the shift because a promoted int could not hold 0x80 << 24.
  const uint32_t word = b[at + 1] | b[at + 2] << 8 | b[at + 3] << 16 | static_cast<uint32_t>(b[at + 4]) << 24;
  scope.hz = word * appState.FreqStep;
  // Counts whole five-byte frames from zero: 10 bytes written means point 1.
  scope.point = static_cast<int>(b.size() / 5) - 1;
}

// A file that cannot be opened reads as an empty string, which the no-file check relies on.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ResponseCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFakePlatform();
    resetAppState();
    // Replacing the whole scope also drops its onQuery, so the hook is installed after this.
    scope = FakeScope{};
    fakeClock = FakeClock{};
    appState.BaudRate = 9600;
    appState.AccumLen = 32;
    appState.FreqStep = computeFreqStep(20000000, 10, 32);
    appState.SerialLink = kFakePort;
    scope.onQuery = followTheGenerator;
    csv = ::testing::TempDir() + "response-command.csv";
    svg = ::testing::TempDir() + "response-command.svg";
    // Files left by an earlier test would otherwise pass for this run's output.
    std::remove(csv.c_str());
    std::remove(svg.c_str());
    options.scope.text = "127.0.0.1:5555";
    options.from = 100;
    options.to = 10000;
    options.points = 3;
    options.csv = csv;
    options.svg = svg;
  }

  // Plans afresh from options each time, so a test can change them and run again.
  int run() {
    std::string error;
    EXPECT_TRUE(planResponse(options, &plan, &error)) << error;
    return runResponse(options, plan, false);
  }

  ResponseOptions options;
  ResponsePlan plan;
  std::string csv, svg;
};

TEST_F(ResponseCommand, MeasuresEachFrequencyTheGeneratorReallyPutsOut) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fake.bytesWritten.size(), 15u) << "one frame a point";
  const std::string text = readFile(csv);
  EXPECT_EQ(text.compare(0, 38, "hz,vin_vpp,vout_vpp,gain_db,phase_deg\n"), 0) << text;
  // One word step is 20000000 / 10 / 2^32, about 0.000466 Hz. 1000 Hz would need word 2147483.648;
  // the whole word 2147484 gives 1000.000164 Hz, and that is the frequency the row must carry.
  EXPECT_NE(text.find("\n1000.000164,2,"), std::string::npos) << "the word's frequency: " << text;
  EXPECT_NE(readFile(svg).find("class=\"minus3db\""), std::string::npos);
}

TEST_F(ResponseCommand, CtrlCAfterThePointInFlightGives130AndWhatWasMeasured) {
  // This replaces the fixture's hook, so it has to call followTheGenerator itself, and first, or
  // point would stay at -1. The stop arrives during a VPP reading of the second point, which must
  // still be finished.
  scope.onQuery = [](const std::string& q) {
    followTheGenerator(q);
    if (scope.point == 1 && q.find("VPP") != std::string::npos) fakeClock.stop = true;
  };
  // 128 plus the fake's signal number, 2.
  EXPECT_EQ(run(), 130);
  const std::string text = readFile(csv);
  int rows = 0;
  for (char c : text) rows += c == '\n';
  EXPECT_EQ(rows, 3) << "the header and two points: " << text;
  EXPECT_NE(readFile(svg).find("</svg>"), std::string::npos);
  EXPECT_EQ(fake.bytesWritten.size(), 10u) << "no frame after the stop";
  EXPECT_DOUBLE_EQ(scope.scales[2], 0.5) << "the scope put back";
}

TEST_F(ResponseCommand, AScopeThatCannotBeReachedEndsItBeforeAnyFrame) {
  scope.refuseOpen = true;
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(fake.bytesWritten.empty());
  EXPECT_EQ(readFile(csv), "") << "no file";
}

TEST_F(ResponseCommand, AnIdnOfNoKnownFamilyNeedsFamily) {
  scope.idn = "ACME,DSO-1,0,1";
  // No frame may be written by this refused run; the check stands before the second run, which
  // does write frames.
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(fake.bytesWritten.empty());
  options.family = "rigol";  // the fake speaks rigol's commands
  EXPECT_EQ(run(), 0);
}

TEST_F(ResponseCommand, PointsOutOfTheGeneratorsRangeAreRefusedBeforeAnything) {
  // A full 32-bit word reaches only about 2 MHz with this step, far below 3 GHz.
  options.to = 3e9;
  std::string error;
  EXPECT_FALSE(planResponse(options, &plan, &error));
  EXPECT_NE(error.find("--to 3000000000 Hz is out of range"), std::string::npos) << error;
  // Back in range, so that the unknown family is the one thing left to refuse.
  options.to = 1000;
  options.family = "tektronix";
  EXPECT_FALSE(planResponse(options, &plan, &error));
  EXPECT_NE(error.find("rigol, siglent, keysight"), std::string::npos) << error;
}

// A family file as Notepad saves it: UTF-8 with its mark, or "Unicode"
// (UTF-16 with its mark); the mark is no part of its first line.
TEST_F(ResponseCommand, AFamilyFileIsReadInEachEncodingNotepadSaves) {
  const std::string family =
      "# Acme\r\nname = acme\r\nidn = ACME\r\nvpp = V{ch}?\r\nphase = P?\r\nscale = S?\r\nset_scale = S {value}\r\n"
      "timebase = T?\r\nset_timebase = T {value}\r\ninvalid = ****\r\n";
  std::string unicode = "\xFF\xFE";
  // A zero byte after each character makes UTF-16 with the low byte first, which holds because the
  // text is plain ASCII. The braces build a two-character string.
  for (char c : family) unicode += std::string{c, '\0'};
  const std::string path = ::testing::TempDir() + "response-family.txt";
  for (const std::string& bytes : {"\xEF\xBB\xBF" + family, unicode}) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // planResponse reads them.
    std::ofstream(path, std::ios::binary) << bytes;
    options.familyFile = path;
    options.family = "acme";
    std::string error;
    EXPECT_TRUE(planResponse(options, &plan, &error)) << error;
    // Stops the test here if no family was read, since the next line indexes the first one.
    ASSERT_FALSE(plan.families.empty());
    EXPECT_EQ(plan.families[0].name, "acme");
  }
  std::remove(path.c_str());
}

}  // namespace
