// SCPI over telnet, through its row of the listeners' table: what a client
// sends, cut as any reads may cut it, against what it gets back after the
// greeting (the options it offers or asks for refused, telnet never reaching
// the engine, the line ends of a terminal, the errors as text, the prompt),
// with the generator on the server's line to the fake port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/generator_on_fake_line.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/send/send_usage.h"
#include "tools/serve/serve_listeners.h"

namespace {

const std::string kPrompt = "wavedesk> ";

class Telnet : public ::testing::Test {
 protected:
  void SetUp() override {
    line.reset();
    output.clear();
    io = ConnectionIo{1, &peer, &output, 0};
    context = ServeContext{line.engine, &line.served, false, kDefaultIdleRule, nullptr, nullptr, nullptr, &line.generator, "", ""};
    telnet = serveListenerOf("--telnet")->transport;
    session = telnet->open(nullptr, context, &io);
    greeting = output;
    output.clear();
  }

  void TearDown() override { telnet->close(nullptr, session, nullptr, &io); }

  // A new connection, for the next case.
  void again() {
    TearDown();
    SetUp();
  }

  // Sends the reads, each in turn, with the server's turns of the line
  // between them; gives what came back.
  std::string send(const std::vector<std::string>& reads) {
    for (const std::string& bytes : reads) {
      telnet->receive(nullptr, session, context, bytes, &io);
      for (int turn = 0; turn < 2000; ++turn) {
        const std::vector<uint64_t> failed = line.turn();
        telnet->goOn(nullptr, session, context, FailedFrames{failed.data(), failed.size()}, &io);
      }
    }
    std::string got;
    got.swap(output);
    return got;
  }

  GeneratorOnFakeLine line;
  ServeContext context{};
  const Transport* telnet = nullptr;
  std::string peer = "127.0.0.1:50000";
  std::string output;
  ConnectionIo io{1, &peer, &output, 0};
  void* session = nullptr;
  std::string greeting;
};

std::string iac(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241, AYT = 246;

TEST_F(Telnet, GreetsWithTheInstrumentsNameAndAPrompt) {
  EXPECT_EQ(greeting, idnAnswer(wavedeskIdentity(kNoSerial)) + " (SCPI over telnet: a command a line)\r\n" + kPrompt);
}

TEST_F(Telnet, EachLineGetsItsAnswersThenItsErrorsAsTextThenThePrompt) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string back;
  } cases[] = {
      {"CR LF", {"*OPC?\r\n"}, "1\r\n" + kPrompt},
      {"CR NUL, as a terminal in character mode sends it", {std::string("*OPC?\r\0", 7)}, "1\r\n" + kPrompt},
      {"LF alone", {"*OPC?\n"}, "1\r\n" + kPrompt},
      {"CR LF cut between reads", {"*OPC?\r", "\n*OPC?\r\n"}, "1\r\n" + kPrompt + "1\r\n" + kPrompt},
      {"an empty line", {"\r\n"}, kPrompt},
      {"the errors the line queued, oldest first", {"FREQ 9e9;FROB\r\n"},
       "-222,\"Data out of range\"\r\n-113,\"Undefined header\"\r\n" + kPrompt},
      {"answers before errors", {"FREQ?;FREQ -1\r\n"}, "1000.0001639127731\r\n-222,\"Data out of range\"\r\n" + kPrompt},
      {"an error with the device's word on it", {"*RCL 12\r\n"},
       "-222,\"Data out of range;a set-up slot is 0 to 9\"\r\n" + kPrompt},
      {"lines behind one held for the line run after it, in order",
       {"OUTP ON;*OPC?\r\nOUTP?\r\nFREQ 1500;FREQ?\r\n"}, "1\r\n" + kPrompt + "1\r\n" + kPrompt + "1499.9997802078724\r\n" + kPrompt},
      {"a line past the bound is dropped whole, its -363 printed",
       {std::string(kMostMessageBytes + 1, 'A') + "\r\n*OPC?\r\n"},
       "-363,\"Input buffer overrun\"\r\n" + kPrompt + "1\r\n" + kPrompt},
  };
  for (const auto& c : cases) {
    again();
    EXPECT_EQ(send(c.reads), c.back) << c.what;
  }
}

TEST_F(Telnet, EveryOptionIsRefusedAndNoRefusalAnswered) {
  // The options inetutils' telnet offers and asks for at the start.
  const std::string start = iac({IAC, DO, 38, IAC, WILL, 38, IAC, DO, 3, IAC, WILL, 24, IAC, WILL, 31, IAC, WILL, 34});
  EXPECT_EQ(send({start}), iac({IAC, WONT, 38, IAC, DONT, 38, IAC, WONT, 3, IAC, DONT, 24, IAC, DONT, 31, IAC, DONT, 34}));
  // Its answers to the refusals, and refusals of its own: nothing back.
  EXPECT_EQ(send({iac({IAC, WONT, 38, IAC, DONT, 38, IAC, WONT, 24, IAC, DONT, 1})}), "");
  // A sequence cut between reads.
  EXPECT_EQ(send({iac({IAC}), iac({DO}), iac({1})}), iac({IAC, WONT, 1}));
  EXPECT_EQ(line.frames().size(), 0u);
}

TEST_F(Telnet, NoTelnetSequenceReachesTheEngine) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::string back;
  } cases[] = {
      {"commands between the letters", {"*O" + iac({IAC, NOP}) + "PC" + iac({IAC, AYT}) + "?\r\n"}, "1\r\n" + kPrompt},
      {"a subnegotiation, IAC IAC inside it and cut between reads",
       {"*OP" + iac({IAC, SB, 24, 0}) + "xte", "rm" + iac({IAC, IAC, 'x', IAC}), iac({SE}) + "C?\r\n"}, "1\r\n" + kPrompt},
      {"an option between the letters", {"*OPC" + iac({IAC, WILL, 24}) + "?\r\n"}, iac({IAC, DONT, 24}) + "1\r\n" + kPrompt},
      {"IAC IAC: a data byte 255, no character of SCPI", {"*OPC" + iac({IAC, IAC}) + "?\r\n"},
       "-101,\"Invalid character\"\r\n" + kPrompt},
  };
  for (const auto& c : cases) {
    again();
    EXPECT_EQ(send(c.reads), c.back) << c.what;
  }
}

TEST_F(Telnet, AFrameGoesOutAndOneThatFailsIsPrintedAfterItsLine) {
  EXPECT_EQ(send({"OUTP1 ON;SOUR1:FREQ 1500;*OPC?\r\n"}), "1\r\n" + kPrompt);
  EXPECT_EQ(line.frames(), (LineFrames{{1, 2147484}, {1, 3221225}}));
  line.lineNeverDrains();
  EXPECT_EQ(send({"SOUR1:FREQ 2000;*OPC?\r\n"}), "1\r\n-240,\"Hardware error\"\r\n" + kPrompt);
}

TEST_F(Telnet, IdleAndBoundsAreTheRawSockets) {
  EXPECT_FALSE(telnet->pieceUnfinished(session));
  send({"*OP"});
  EXPECT_TRUE(telnet->pieceUnfinished(session));
  send({"C?\r\n" + iac({IAC, SB, 24})});
  EXPECT_TRUE(telnet->pieceUnfinished(session)) << "a subnegotiation not yet ended";
  send({iac({IAC, SE})});
  EXPECT_FALSE(telnet->pieceUnfinished(session));
  // Behind a line held for the line, a line's worth waits; then no more is read.
  line.lineNeverDrains();
  telnet->receive(nullptr, session, context, "OUTP ON;*OPC?\r\n" + std::string(kMostMessageBytes, 'A'), &io);
  EXPECT_TRUE(telnet->wantsBytes(session));
  telnet->receive(nullptr, session, context, "B", &io);
  EXPECT_FALSE(telnet->wantsBytes(session));
  EXPECT_EQ(io.close, nullptr) << "held for the line, not for unread answers";
}

TEST_F(Telnet, APeerThatReadsNothingGetsNoMoreThanTheBoundOfAnswersOrRefusals) {
  std::string flood;
  for (int i = 0; i < 200000; ++i) flood += iac({IAC, WILL, i % 256});
  telnet->receive(nullptr, session, context, flood, &io);
  EXPECT_LE(io.unread(), kMostUnreadBytes + 3);
  EXPECT_GT(io.unread(), kMostUnreadBytes - 3);
  // Lines go on as on the raw socket: held once their answers pass the
  // bound, the client closed when it sends a line's worth more meanwhile.
  telnet->receive(nullptr, session, context, "*OPC?\r\n", &io);
  EXPECT_EQ(io.close, nullptr);
  telnet->receive(nullptr, session, context, std::string(kMostMessageBytes + 1, 'A'), &io);
  EXPECT_STREQ(io.close, "it does not read its answers");
}

TEST_F(Telnet, ItsOptionAndDefaultPortAreInTheHelp) {
  for (std::size_t i = 0; i < kServeListenerCount; ++i) {
    const ServeListener& row = kServeListeners[i];
    if (row.takes != ListenerOption::OptionalPort) continue;
    const std::string help = sendUsageText(HelpPage::Serve);
    EXPECT_NE(help.find(std::string(row.option) + " [PORT]"), std::string::npos) << row.option;
    EXPECT_NE(help.find("(default " + std::to_string(row.defaultPort) + ")"), std::string::npos) << row.option;
  }
}

}  // namespace
