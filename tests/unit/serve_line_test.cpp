// The server's line to the generator over the fake port: frames in the order
// asked, each waited for as steps that never block; messages held between
// their units and going on; and what FREQuency? says the generator has; a
// sweep's steps on the line: taken back in their turn, waited for by *OPC?,
// and the loop's wait bounded by the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "link/serial_link.h"
#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/fake_tool_clock.h"
#include "tests/fakes/generator_on_fake_line.h"
#include "tools/dialects/sweep_runs.h"
#include "tools/dialects/served_dialects.h"
#include "tools/serve/generator_line.h"
#include "tools/serve/scpi_stream.h"
#include "tools/serve/sweep_steps.h"
#include "tools/serve/vxi11_service.h"

namespace {

class ServedLineTest : public testing::Test {
 protected:
  void SetUp() override { startScpiStream(&session); }

  // What the server does for a raw client: hold its message after a unit
  // that asked for the line.
  static bool hold(void* context, std::size_t) {
    ServedLineTest* t = static_cast<ServedLineTest*>(context);
    return holdForLine(&t->served, &t->wait);
  }

  void send(const std::string& bytes) {
    takeScpiStreamBytes(engine, &session, bytes, &output, 0, ScpiHold{hold, this});
  }

  // One step of the event loop: the line, then the held client.
  void step() {
    std::vector<LineFrameEnd> ended;
    stepPacedLine(&served.line, &ended);
    for (const LineFrameEnd& end : ended) {
      troubles.push_back(lineFrameEnded(&served, &instrument, end));
      if (!troubles.back().empty() && wait.ownTicket == end.frame.ticket) wait.ownFailed = true;
    }
    if (session.holding && lineWaitOver(served, wait)) {
      if (wait.ownFailed) reportScpiError(&session.scpi, kScpiHardwareError);
      wait = LineWait{};
      goOnScpiStream(engine, &session, &output, 0, ScpiHold{hold, this});
    }
  }

  std::string ask(const std::string& line) {
    output.clear();
    send(line + "\n");
    for (int i = 0; i < 10000 && (session.holding || output.empty()); ++i) step();
    return output;
  }

  GeneratorOnFakeLine line;  // the set-up: AppState, the generator and its line on the fake port
  ServedLine& served = line.served;
  Generator& instrument = line.generator;
  const ScpiEngine& engine = line.engine;
  ScpiStream session{};
  LineWait wait{};
  std::string output;
  std::vector<std::string> troubles;
};

TEST_F(ServedLineTest, AFrameIsAskedForHeldForAndWrittenInOrderAsStepsThatNeverWait) {
  send("OUTP1 ON;OUTP1?;SOUR1:FREQ 1500\nOUTP1?;*OPC?\n");
  // Nothing is written yet, and the message waits after its first unit.
  EXPECT_TRUE(fake.bytesWritten.empty());
  EXPECT_TRUE(session.holding);
  EXPECT_EQ(output, "");
  // The driver holds the bytes a while: each step only looks.
  fake.queueAnswers = {5, 5, 5, 0, 5, 0};
  step();
  EXPECT_EQ(fake.bytesWritten.size(), 5u);  // the first frame, whole
  EXPECT_TRUE(session.holding);
  for (int i = 0; i < 6; ++i) step();
  EXPECT_EQ(fake.bytesWritten.size(), 10u);
  for (int i = 0; i < 3; ++i) step();
  EXPECT_FALSE(session.holding);
  // OUTP1? ran once the frame had gone out: the channel was on then. The
  // second message waited behind the first, its *OPC? for both frames.
  EXPECT_EQ(output, "1\n1;1\n");
  const std::vector<uint8_t> expected = [] {
    std::vector<uint8_t> bytes;
    for (double hz : {1000.0, 1500.0}) {
      const CommandFrame f = buildCommandFrame(1, computeTuningWordHz(hz, appState.FreqStep));
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return bytes;
  }();
  EXPECT_EQ(fake.bytesWritten, expected);
  EXPECT_EQ(appState.TuningWord1, computeTuningWordHz(1500, appState.FreqStep));
}

TEST_F(ServedLineTest, AFrameThatFindsNoRoomIsTriedAgainWithinTheWriteTimeOutThenTakenBack) {
  EXPECT_EQ(ask("OUTP1 ON;*OPC?"), "1\n");
  const std::size_t before = fake.bytesWritten.size();
  fake.noRoomWrites = 1000000;  // the line is stuck
  output.clear();
  send("SOUR1:FREQ 1234;*OPC?\n");
  int steps = 0;
  while (session.holding && steps < 100000) {
    const uint32_t start = fake.clockMillis;
    step();
    EXPECT_LE(fake.clockMillis - start, 3u * fake.clockStepMillis + 3);  // a step never waits
    ++steps;
  }
  EXPECT_FALSE(session.holding);
  EXPECT_EQ(output, "1\n");
  EXPECT_GE(fake.clockMillis, byteWriteTimeoutMillis());
  EXPECT_EQ(fake.bytesWritten.size(), before);
  EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "portPurgeOutput"), fake.calls.end());
  // -240 for the client whose frame it was; FREQ? says the frame before.
  fake.noRoomWrites = 0;
  EXPECT_EQ(ask("SYST:ERR?;:SOUR1:FREQ?"), "-240,\"Hardware error\";1000.0001639127731\n");
  ASSERT_EQ(troubles.size(), 2u);
  EXPECT_NE(troubles[1].find("no room in the driver's queue within 110 ms"), std::string::npos) << troubles[1];
  EXPECT_NE(troubles[1].find(kCutFrameNote), std::string::npos);
  EXPECT_EQ(appState.TuningWord1, computeTuningWordHz(1000, appState.FreqStep));
}

TEST_F(ServedLineTest, FrequencyAnswersTheLastFrameThatWentOutWholeAlsoWhileOneDrains) {
  EXPECT_EQ(ask("OUTP1 ON;*OPC?"), "1\n");
  // A frame that does not drain within the bound ends as failed.
  fake.queueForever = 5;
  send("SOUR1:FREQ 1500\n");
  step();
  ASSERT_TRUE(session.holding);
  // Another client, meanwhile: the generator still has 1000 Hz.
  ScpiClient other{};
  resetScpiClient(&other);
  std::string reply;
  runScpiMessage(engine, &other, "SOUR1:FREQ?;:OUTP1?", false, &reply);
  EXPECT_EQ(reply, "1000.0001639127731;1\n");
  while (session.holding) step();
  EXPECT_GE(fake.clockMillis, drainDeadlineMillis(9600));
  fake.queueForever = 0;
  EXPECT_EQ(ask("SOUR1:FREQ?;SYST:ERR?"), "1000.0001639127731;-240,\"Hardware error\"\n");
  // A switching on that fails leaves the channel off, and FREQ? then says
  // what it gets when switched on.
  fake.failWriteNumber = fake.writeCalls + 1;
  EXPECT_EQ(ask("OUTP2 ON;OUTP2?;SOUR2:FREQ?"), "0;1999.999862164259\n");
  EXPECT_EQ(ask("SYST:ERR?"), "-240,\"Hardware error\"\n");
}

TEST(HeldMessage, GoesOnWhereItStoppedWithTheSameAnswersAndPath) {
  GeneratorOnFakeLine line;
  const ScpiEngine& engine = line.engine;
  const std::string message = "*IDN?;SOUR2:FREQ?;FUNC?;FREQ 1e12;FREQ?;*STB?";
  ScpiClient whole{};
  resetScpiClient(&whole);
  std::string expected;
  runScpiMessage(engine, &whole, message, false, &expected);
  // Held after every unit, moved between the holds.
  ScpiClient client{};
  resetScpiClient(&client);
  int holds = 0;
  const ScpiHold always{[](void* n, std::size_t) { return ++*static_cast<int*>(n) > 0; }, &holds};
  std::string reply;
  auto run = std::make_unique<ScpiMessageRun>();
  bool done = startScpiMessage(engine, &client, message, false, always, run.get(), &reply);
  while (!done) {
    ScpiClient moved = client;
    done = resumeScpiMessage(engine, &moved, run.get(), !reply.empty(), always, &reply);
    client = moved;
  }
  EXPECT_EQ(holds, 6);
  EXPECT_EQ(reply, expected);
  EXPECT_EQ(formatScpiError(takeScpiError(&client)), "-222,\"Data out of range\"");
}

// ---- a sweep's steps on the line ---------------------------------------------

TEST(SweepOnTheLine, AStepTakenBackEndsUnwrittenInItsTurnAndSaysNothing) {
  GeneratorOnFakeLine line;
  PacedLine& paced = line.served.line;
  const uint64_t first = askLineFrame(&paced, 1, 100);
  const uint64_t second = askLineFrame(&paced, 1, 200);
  const uint64_t third = askLineFrame(&paced, 2, 300);
  std::vector<LineFrameEnd> ended;
  fake.queueAnswers = {5, 5, 5};  // the first stays in the driver's queue a while
  stepPacedLine(&paced, &ended);  // the first is on the line now
  EXPECT_FALSE(withdrawLineFrame(&paced, first)) << "one being written goes out";
  EXPECT_TRUE(withdrawLineFrame(&paced, second));
  EXPECT_FALSE(withdrawLineFrame(&paced, second));
  for (int i = 0; i < 100 && paced.lastEnded < third; ++i) stepPacedLine(&paced, &ended);
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended[1].frame.ticket, second);
  EXPECT_TRUE(ended[1].withdrawn);
  EXPECT_FALSE(ended[1].outcome.written);
  EXPECT_EQ(lineFrameEnded(&line.served, &line.generator, ended[1]), "");
  EXPECT_EQ(line.frames(), (LineFrames{{1, 100}, {2, 300}}));
}

TEST(SweepOnTheLine, OpcWaitsForThePassItsInitiateStartedAndTheWaitIsBoundedByTheNextStep) {
  GeneratorOnFakeLine line;
  ScpiClient client{};
  resetScpiClient(&client);
  const WaitSource steps = sweepStepsSource(&line.generator);
  std::vector<NetWaitItem> items;
  EXPECT_EQ(steps.prepare(steps.context, &items), -1) << "nothing runs";
  line.run(&client, "OUTP ON;*OPC?");
  line.forgetFrames();
  const uint64_t start = fakeToolClock.nowMicros;
  // 4 points of 10 ms: *OPC? answers once the last point's dwell has passed.
  EXPECT_EQ(line.run(&client, "FREQ:MODE SWE;STAR 100;STOP 400;:SWE:POIN 4;TIME 0.04;:INIT;*OPC?;:STAT:OPER:COND?"),
            "1;0\n");
  EXPECT_EQ(fakeToolClock.nowMicros, start + 40000);
  const int64_t step100 = computeTuningWordHz(100, appState.FreqStep);
  ASSERT_EQ(line.frames().size(), 4u);
  EXPECT_EQ(line.frames()[0], (LineFrames::value_type{1, step100}));
  // The source: the wait lasts until the next step is due, 0 once it is.
  line.run(&client, "INIT");
  EXPECT_EQ(steps.prepare(steps.context, &items), 10000);
  fakeToolClock.nowMicros += 10000;
  EXPECT_EQ(steps.prepare(steps.context, &items), 0);
  steps.step(steps.context, nullptr, 0);
  EXPECT_EQ(line.generator.channels[0].run.next, 2u);
  EXPECT_TRUE(items.empty()) << "it waits on no socket";
  line.run(&client, "ABOR");
  EXPECT_EQ(steps.prepare(steps.context, &items), -1);
}

TEST(SweepOnTheLine, ARecallThatSendsBothChannelsOwesMinus240ForEitherFrameThatFails) {
  GeneratorOnFakeLine line;
  const std::string folder = ::testing::TempDir();
  line.generator.setupsPath = folder + "wavedesk-setups-line-test.txt";
  ScpiClient client{};
  resetScpiClient(&client);
  EXPECT_EQ(line.run(&client, "OUTP1 ON;OUTP2 ON;*SAV 1;*OPC?;:SYST:ERR?"), "1;0,\"No error\"\n");
  line.run(&client, "OUTP1 OFF;OUTP2 OFF");
  fake.failWriteNumber = fake.writeCalls + 1;  // the first byte of channel 1's frame fails; channel 2's goes out
  EXPECT_EQ(line.run(&client, "*RCL 1;SYST:ERR?;:OUTP1?;OUTP2?"), "-240,\"Hardware error\";0;1\n");
  std::remove(line.generator.setupsPath.c_str());
}

}  // namespace
