// The LAN generators' command set that oscilloscopes' Bode plots speak, in
// the served list beside standard SCPI: what each command sends, records,
// answers, queues and tells the user, over the default settings (a step of
// 2e6 / 2^32 Hz), the frames on the server's own line to the fake port.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/generator_on_fake_line.h"
#include "tools/dialects/generator.h"
#include "tools/dialects/served_dialects.h"
#include "tools/scpi/scpi_status.h"

namespace {

using Frames = LineFrames;
using Lines = std::vector<std::string>;
using Codes = std::vector<int>;

class SiglentSdg : public ::testing::Test {
 protected:
  void SetUp() override { resetScpiClient(&client); }

  std::string run(const std::string& message) { return line.run(&client, message); }

  Codes errors() {
    Codes codes;
    while (client.errorCount > 0) codes.push_back(takeScpiError(&client));
    return codes;
  }

  // What the command sets told the user and the frames, from here on afresh.
  void forget() {
    line.forgetFrames();
    line.said.clear();
  }

  GeneratorOnFakeLine line;
  Generator& instrument = line.generator;
  ScpiClient client{};
};

constexpr char kSetUp2[] = "C2:OUTP LOAD,50;BSWV WVTP,SINE,PHSE,0,FRQ,15000,AMP,2,OFST,0;OUTP ON";

TEST_F(SiglentSdg, IdentityNamesTheModelTheScopeAccepts) {
  EXPECT_EQ(run("IDN-SGLT-PRI?"), "IDN-SGLT-PRI SDG1062X\n");
  instrument.lanModel = "SDG2042X";
  EXPECT_EQ(run("idn-sglt-pri?"), "IDN-SGLT-PRI SDG2042X\n");
  EXPECT_TRUE(errors().empty());
  run("IDN-SGLT-PRI");  // no command form
  run("IDN-SGLT-PRI? 1");
  EXPECT_EQ(errors(), (Codes{-113, -108}));
  // Near misses stay the syntax errors they are.
  run("IDN-SGLT-PRX?");
  run("IDN-SGLT?");
  EXPECT_EQ(errors(), (Codes{-102, -102}));
}

TEST_F(SiglentSdg, TheSetUpStaysOnItsChannelAndSendsItsFrequencyOnce) {
  EXPECT_EQ(run(kSetUp2), "");
  EXPECT_EQ(errors(), Codes{});
  EXPECT_EQ(line.frames(), (Frames{{2, 32212255}}));   // 15000 / (2e6 / 2^32), rounded
  EXPECT_TRUE(instrument.channels[1].on);
  // OUTP after "C2:" is channel 2's, never the standard OUTPut of channel 1.
  EXPECT_FALSE(instrument.channels[0].on);
  EXPECT_EQ(instrument.channels[0].freq, 1000.0);
  EXPECT_EQ(run("OUTP1?;OUTP2?;:SOUR2:FREQ?"), "0;1;15000.00013038516\n");
  EXPECT_EQ(run("C2:OUTP?;C1:OUTP?"), "C2:OUTP ON,LOAD,50,PLRT,NOR;C1:OUTP OFF,LOAD,HZ,PLRT,NOR\n");
  // One line for the levels the knob must match, one for the set-up.
  EXPECT_EQ(line.said, (Lines{"C2: amplitude 2 V, offset 0 V asked for: set the board's knob to match",
                               "C2 on at 15000 Hz (SINE, amplitude 2 V, offset 0 V, load 50)"}));
  // The same set-up again: the knob is already right, the channel already
  // on; its frequency goes out again as OUTPut2 ON's would.
  run(kSetUp2);
  EXPECT_EQ(line.said.size(), 2u);
  EXPECT_EQ(line.frames(), (Frames{{2, 32212255}, {2, 32212255}, {2, 32212255}}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(SiglentSdg, ASweepSendsTheWordsOfSourceFrequencyFrameByFrame) {
  std::vector<std::string> points;
  for (int k = 0; k <= 40; ++k) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", 10.0 * std::pow(10.0, k / 8.0));   // 10 Hz to 1 MHz, 8 a decade
    points.push_back(text);
  }
  points.push_back("10.8890427");
  // The same points as standard SCPI's SOUR2:FREQ, on a fresh line first.
  ScpiClient referenceClient{};
  line.run(&referenceClient, "OUTP2 ON");
  line.forgetFrames();
  for (const std::string& hz : points) line.run(&referenceClient, "SOUR2:FREQ " + hz);
  const Frames standard = line.frames();
  line.reset();
  run(kSetUp2);
  forget();
  for (const std::string& hz : points) {
    EXPECT_EQ(run("C2:BSWV FRQ," + hz), "");
  }
  EXPECT_EQ(line.frames().size(), points.size());
  EXPECT_EQ(line.frames(), standard);
  EXPECT_EQ(line.frames().front(), (Frames::value_type{2, 21475}));
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(line.said.empty());   // nothing printed per point
  EXPECT_EQ(run("C2:BSWV?"), "C2:BSWV WVTP,SINE,FRQ,10.889023542404175HZ,AMP,2V,OFST,0V,PHSE,0\n");
  // The end: off sends nothing, and one line sums the sweep up.
  run("C2:OUTP OFF");
  EXPECT_EQ(line.frames().size(), points.size());
  EXPECT_EQ(line.said, (Lines{"C2 off: a sweep of 42 points from 10 to 1000000 Hz"}));
  run("C2:OUTP OFF");   // already off: no second line
  EXPECT_EQ(line.said.size(), 1u);
  EXPECT_EQ(instrument.channels[0].on, false);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SiglentSdg, FrequencyWhileOffIsStoredAndOnSendsIt) {
  EXPECT_EQ(run("C1:BSWV FRQ,1500;C1:BSWV?"), "C1:BSWV WVTP,SINE,FRQ,1499.9997802078724HZ,AMP,4V,OFST,0V,PHSE,0\n");
  EXPECT_TRUE(line.frames().empty());
  run("C1:OUTP ON");
  EXPECT_EQ(line.frames(), (Frames{{1, 3221225}}));
  EXPECT_EQ(run("FREQ?;OUTP?"), "1499.9997802078724;1\n");
  EXPECT_TRUE(errors().empty());
}

TEST_F(SiglentSdg, LevelsTheBoardCannotSetAreRecordedAnsweredAndNeverSent) {
  run("C1:OUTP ON");
  forget();
  EXPECT_EQ(run("C1:BSWV AMP,0.5,OFST,-0.25,PHSE,90;C1:BSWV?"),
            "C1:BSWV WVTP,SINE,FRQ,1000.0001639127731HZ,AMP,0.5V,OFST,-0.25V,PHSE,90\n");
  EXPECT_EQ(run("C1:OUTP LOAD,HZ;C1:OUTP?"), "C1:OUTP ON,LOAD,HZ,PLRT,NOR\n");
  EXPECT_TRUE(line.frames().empty());
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(line.said, (Lines{"C1: amplitude 0.5 V, offset -0.25 V asked for: set the board's knob to match"}));
  // A phase or the same levels again print nothing; a new offset does.
  run("C1:BSWV PHSE,180,AMP,0.5");
  run("C1:BSWV OFST,1");
  EXPECT_EQ(line.said.size(), 2u);
  EXPECT_EQ(line.said.back(), "C1: amplitude 0.5 V, offset 1 V asked for: set the board's knob to match");
  // The shape is the channel's waveform, as FUNCtion's.
  EXPECT_EQ(run("C1:BSWV WVTP,SQUARE;FUNC?;C2:BSWV WVTP,RAMP;:SOUR2:FUNC?"), "SQU;RAMP\n");
  EXPECT_EQ(run("FUNC TRI;C1:BSWV?"), "C1:BSWV WVTP,RAMP,FRQ,1000.0001639127731HZ,AMP,0.5V,OFST,1V,PHSE,180\n");
  // *RST brings the generators' reset levels back.
  EXPECT_EQ(run("*RST;C1:BSWV?;C1:OUTP?"),
            "C1:BSWV WVTP,SINE,FRQ,1000.0001639127731HZ,AMP,4V,OFST,0V,PHSE,0;C1:OUTP OFF,LOAD,HZ,PLRT,NOR\n");
  EXPECT_TRUE(line.frames().empty());
  EXPECT_TRUE(errors().empty());
}

struct Refused {
  const char* message;
  int error;
};

// Each is refused whole: nothing sent, nothing recorded, one error queued.
const Refused kRefused[] = {
    {"C1:BSWV FRQ,2500000", -222},          // above the highest frequency
    {"C1:BSWV AMP,3,FRQ,2.5e6", -222},       // the amplitude with it is not taken either
    {"C1:BSWV FRQ,-1", -222},
    {"C1:BSWV FRQ,MAX", -224},              // SCPI's keywords are not the SDG's
    {"C1:BSWV FRQ,abc", -141},
    {"C1:BSWV FRQ,1 kV", -131},
    {"C1:BSWV FRQ", -109},                  // a key without its value
    {"C1:BSWV", -109},
    {"C1:BSWV WVTP,NOISE", -224},           // no such wave on this board
    {"C1:BSWV PERI,0.001", -224},           // nor any other key
    {"C1:BSWV AMP,0", -222},
    {"C1:BSWV AMP,2V", -224},
    {"C1:OUTP", -109},
    {"C1:OUTP BLINK", -224},
    {"C1:OUTP LOAD", -109},
    {"C1:OUTP LOAD,0", -224},
    {"C1:OUTP ON,PLRT,INVT", -241},         // the board cannot invert
    {"C1:MDWV AM", -241},                   // the SDG's modulation: missing hardware
    {"C3:BSWV FRQ,100", -114},              // two channels
    {"C1:BSWV? FRQ", -108},
    {"C1:FROB 1", -113},
};

TEST_F(SiglentSdg, AnythingElseIsAnErrorInTheQueueAndNothingSent) {
  run("C1:OUTP LOAD,50");
  const GeneratorChannel before = instrument.channels[0];
  for (const Refused& refused : kRefused) {
    EXPECT_EQ(run(refused.message), "") << refused.message;
    EXPECT_EQ(errors(), (Codes{refused.error})) << refused.message;
    EXPECT_TRUE(line.frames().empty()) << refused.message;
    const GeneratorChannel& now = instrument.channels[0];
    EXPECT_EQ(now.on, before.on) << refused.message;
    EXPECT_EQ(now.freq, before.freq) << refused.message;
    EXPECT_EQ(now.levels.amplitude, before.levels.amplitude) << refused.message;
    EXPECT_EQ(now.levels.load, before.levels.load) << refused.message;
  }
  // Only the frequencies out of range are told on the server's output.
  EXPECT_EQ(line.said, (Lines{"C1: 2500000 Hz asked for is out of range (0 to 1999999.9995343387 Hz): nothing sent",
                               "C1: 2500000 Hz asked for is out of range (0 to 1999999.9995343387 Hz): nothing sent",
                               "C1: -1 Hz asked for is out of range (0 to 1999999.9995343387 Hz): nothing sent"}));
  // The session goes on: standard SCPI is answered, with no error left behind.
  EXPECT_EQ(run("*IDN?;SYST:ERR?"), idnAnswer(wavedeskIdentity(kNoSerial)) + ";0,\"No error\"\n");
}

TEST_F(SiglentSdg, AFrequencyFromTheSettingsThatNoWordCarriesStaysOff) {
  instrument.resetFreq[0] = 5000000;
  resetGenerator(&instrument);
  run("C1:OUTP ON");
  EXPECT_EQ(errors(), (Codes{-221}));
  EXPECT_FALSE(instrument.channels[0].on);
  EXPECT_TRUE(line.frames().empty());
}

TEST_F(SiglentSdg, ItsSessionsAreTheQuietOnes) {
  for (const char* message : {"IDN-SGLT-PRI?", "C1:BSWV?", "C2:OUTP OFF"}) {
    ScpiClient scope{};
    line.run(&scope, message);
    EXPECT_TRUE(isQuietDialectSession(scope.tablesSpoken)) << message;
  }
  for (const char* message : {"*IDN?", "OUTP2 OFF", "SYST:ERR?", "FROB", "IDN-SGLT-PRX?"}) {
    ScpiClient visa{};
    line.run(&visa, message);
    EXPECT_FALSE(isQuietDialectSession(visa.tablesSpoken)) << message;
  }
}

}  // namespace
