// The SCPI core with no sockets: messages in, answers, frames and the error
// queue out, over the default settings (a step of 2e6 / 2^32 Hz), the frames
// on the server's own line to the fake port.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "link/tuning_word.h"
#include "tests/fakes/generator_on_fake_line.h"
#include "tools/dialects/served_dialects.h"
#include "tools/scpi/scpi_number.h"
#include "tools/scpi/scpi_program.h"
#include "tools/scpi/scpi_status.h"

namespace {

using Frames = LineFrames;

// One instrument on a fake line and one client. Tests send messages with run(), then compare the
// answers, the frames the port got and the codes errors() takes from the queue.
class Scpi : public ::testing::Test {
 protected:
  void SetUp() override {
    line.reset();
    // Two different shapes, answered as SIN and SQU, so that a mix-up of the channels shows. They
    // must be set before resetGenerator, which takes the channels' values from the reset settings.
    instrument.resetShape[0] = 1;
    instrument.resetShape[1] = 4;
    resetGenerator(&instrument);
    resetScpiClient(&client);
  }

  // Each message is run by itself, so the header path starts at the root again with each one. With
  // no client given it speaks as the fixture's own.
  std::string run(const std::vector<std::string>& messages, ScpiClient* who = nullptr) {
    std::string reply;
    for (const std::string& message : messages) reply += line.run(who ? who : &client, message);
    return reply;
  }

  // Reading empties the queue, oldest first, so a second call gives only the errors raised since
  // the first.
  std::vector<int> errors(ScpiClient* who = nullptr) {
    std::vector<int> codes;
    ScpiClient* c = who ? who : &client;
    while (c->errorCount > 0) codes.push_back(takeScpiError(c));
    return codes;
  }

  GeneratorOnFakeLine line;
  // A reference into line, which must therefore stay declared before it.
  Generator& instrument = line.generator;
  ScpiClient client;
};

struct Case {
  const char* name;
  // Where one message ends matters: "OUTP ON;FREQ 1500;FREQ=5" is refused as a whole, and the
  // OUTP? after it is a message of its own that can still answer 0.
  std::vector<std::string> messages;
  // All answers joined; a message without one adds nothing. In status_registers the 100 is 64 + 32
  // + 4: the summary bit that *SRE 32 lets through, the event bit that *ESE 36 lets through, and
  // the error waiting in the queue. Reading *ESR? clears it, so the last *STB? is down to 4.
  std::string reply;
  // Pairs of channel and tuning word, in the order sent.
  Frames frames;
  // Codes in the order raised. Each also sets a bit in the event register: in the last case -113
  // sets 32 and -222 sets 16, which *ESR? answers as 48.
  std::vector<int> errors;
};

const Case kCases[] = {
    // Headers: long and short forms in any case, optional nodes, channel suffixes.
    {"frequency_stored_while_off_is_not_sent", {"FREQ 1500", "FREQ?"}, "1499.9997802078724\n", {}, {}},
    {"switching_on_sends_the_stored_frequency", {"SOUR1:FREQ 1500", "OUTP1 ON"}, "", {{1, 3221225}}, {}},
    {"long_forms_lower_case", {"output2:state on", "source2:frequency:cw 1000"}, "",
     {{2, 4294967}, {2, 2147484}}, {}},
    {"fixed_and_default_channel", {":OUTP ON;:SOUR:FREQ:FIX 1500"}, "", {{1, 2147484}, {1, 3221225}}, {}},
    {"partial_forms_are_no_forms", {"FREQU 1500", "OUTPU ON"}, "", {}, {-113, -113}},
    {"channel_3_is_out_of_range", {"SOUR3:FREQ 1000", "OUTP0 ON", "OUTP12345 ON"}, "", {}, {-114, -114, -114}},
    {"a_suffix_where_none_is_taken", {"FREQ2 1000", "SYST2:ERR?"}, "", {}, {-113, -113}},
    {"switching_off_sends_nothing", {"OUTP ON", "OUTP OFF", "FREQ 1500", "OUTP?"}, "0\n", {{1, 2147484}}, {}},
    {"booleans_as_numbers", {"OUTP2 1", "OUTP2?", "OUTP2 0", "OUTP2?", "OUTP2 0.4", "OUTP2?"}, "1\n0\n0\n",
     {{2, 4294967}}, {}},
    {"a_bad_boolean", {"OUTP MAYBE", "OUTP", "OUTP ON,OFF"}, "", {}, {-224, -109, -108}},
    // Numbers: suffixes (MHZ is mega), fractions, exponents, keywords.
    {"suffixes", {"OUTP ON", "FREQ 1.5KHZ", "FREQ 1 mhz", "FREQ 0.001MAHZ", "FREQ 1500Hz"}, "",
     {{1, 2147484}, {1, 3221225}, {1, 2147483648}, {1, 2147484}, {1, 3221225}}, {}},
    {"exponents_and_fractions", {"OUTP ON", "FREQ 1.5E3", "FREQ 15e+2", "FREQ .5", "FREQ 12345.678", "FREQ +1e-2kHz"},
     "", {{1, 2147484}, {1, 3221225}, {1, 3221225}, {1, 1074}, {1, 26512142}, {1, 21475}}, {}},
    {"min_max_default", {"OUTP ON", "FREQ MAX", "FREQ MIN", "FREQ 5", "FREQ DEF", "FREQ? MAX", "FREQ? MIN", "FREQ? DEF"},
     "1999999.9995343387\n0\n1000.0001639127731\n",
     {{1, 2147484}, {1, 4294967295}, {1, 0}, {1, 10737}, {1, 2147484}}, {}},
    {"a_second_above_the_highest_is_refused", {"OUTP ON", "FREQ 1999999.9996", "FREQ 2MHZ", "FREQ -1", "FREQ 1e400",
                                              "FREQ?"},
     "1000.0001639127731\n", {{1, 2147484}}, {-222, -222, -222, -222}},
    {"bad_numbers", {"FREQ 1.2.3", "FREQ 1e", "FREQ 10 V", "FREQ ON", "FREQ", "FREQ 1,2", "FREQ? 5"}, "", {},
     {-121, -121, -131, -141, -109, -108, -224}},
    {"the_answer_is_the_word_times_the_step", {"SOUR2:FREQ 12345.678", "SOUR2:FREQ?", "FREQ?"},
     "12345.67817300558\n1000.0001639127731\n", {}, {}},
    // Several commands in one message, and the path they carry on from.
    {"answers_of_one_message_share_a_line", {"OUTP ON;FREQ 1500;*OPC?;FREQ?"}, "1;1499.9997802078724\n",
     {{1, 2147484}, {1, 3221225}}, {}},
    {"a_relative_header_follows_the_one_before", {"SOUR2:FREQ 1500;FREQ?", "OUTP2:STAT ON;STAT?"},
     "1499.9997802078724\n1\n", {{2, 3221225}}, {}},
    {"a_header_that_names_nothing_there_is_looked_for_from_the_root", {"SOUR2:FREQ 1500;OUTP2 ON;OUTP2?"}, "1\n",
     {{2, 3221225}}, {}},
    {"a_leading_colon_starts_at_the_root", {"SOUR2:FREQ 1500;:FREQ?"}, "1000.0001639127731\n", {}, {}},
    {"a_syntax_error_runs_nothing_of_its_message", {"OUTP ON;FREQ 1500;FREQ=5", "OUTP?"}, "0\n", {}, {-102}},
    {"a_command_error_ends_the_message", {"OUTP ON;FROB;OUTP2 ON"}, "", {{1, 2147484}}, {-113}},
    {"an_execution_error_ends_only_its_command", {"OUTP ON;FREQ 9e9;FREQ 1500"}, "",
     {{1, 2147484}, {1, 3221225}}, {-222}},
    {"blank_and_empty_units", {"  ;; *OPC? ;  ", ""}, "1\n", {}, {}},
    {"separators_out_of_place", {"FREQ,1", "FREQ 1,,2", "OUTP ON,", "FREQ \"1000"}, "", {}, {-103, -102, -102, -102}},
    // What is not ASCII never reaches a command.
    {"nul_and_binary_bytes", {std::string("OUTP ON\0", 8), "OUTP ON\x01", "FREQ 1\xC3\xA9", "OUTP \xFF\xFE"}, "", {},
     {-101, -101, -101, -101}},
    // Waveforms are remembered, never sent; what the generator lacks is refused.
    {"shapes", {"FUNC TRI", "FUNC?", "SOUR2:FUNC:SHAP?", "SOUR2:FUNC sinusoid", "SOUR2:FUNC?", "FUNC RAMP;FUNC?"},
     "TRI\nSQU\nSIN\nRAMP\n", {}, {}},
    {"a_bad_shape", {"FUNC NOISE", "FUNC SINUS"}, "", {}, {-224, -224}},
    {"what_the_generator_cannot_do", {"VOLT 1", "SOUR2:VOLT:OFFS 0.5", "VOLT?", "SWE:STEP 100", "LIST:SEQ 1",
                                      "AM:STAT ON", "OUTP:LOAD 50", "APPL:SIN 1000", "TRIG:DEL 1"},
     "", {}, {-241, -241, -241, -241, -241, -241, -241, -241, -241}},
    // The IEEE 488.2 commands.
    {"identity_and_version", {"*IDN?", "SYST:VERS?"}, idnAnswer(wavedeskIdentity(kNoSerial)) + "\n1999.0\n", {}, {}},
    {"common_commands_by_their_form", {"*IDN", "*RST?", "*FOO", "*OPC?;*WAI"}, "1\n", {}, {-113, -113, -113}},
    {"reset_turns_off_and_takes_the_settings", {"OUTP ON;OUTP2 ON;FREQ 1500;FUNC TRI", "*RST",
                                                 "OUTP?;OUTP2?;FREQ?;SOUR2:FREQ?;:FUNC?;SOUR2:FUNC?"},
     "0;0;1000.0001639127731;1999.999862164259;SIN;SQU\n", {{1, 2147484}, {2, 4294967}, {1, 3221225}}, {}},
    {"status_registers", {"*ESE 36", "*SRE 32", "*ESE?;*SRE?", "FROB", "*STB?", "*ESR?", "*ESR?", "*STB?"},
     "36;32\n100\n32\n0\n4\n", {}, {-113}},
    {"register_values_out_of_range", {"*ESE 256", "*SRE -1", "*ESE", "*ESE ON", "*ESE MAX"}, "", {},
     {-222, -222, -109, -141, -224}},
    {"opc_sets_its_bit", {"*OPC", "*ESR?", "*ESR?"}, "1\n0\n", {}, {}},
    {"errors_set_their_event_bits", {"FROB", "FREQ -1", "*ESR?"}, "48\n", {}, {-113, -222}},
};

TEST_F(Scpi, EachCaseGivesItsAnswersFramesAndErrors) {
  for (const Case& c : kCases) {
    // Called by hand for every case, as the framework runs it only once per test; without it a
    // channel left on or a frame already sent would carry over into the next case.
    SetUp();
    EXPECT_EQ(run(c.messages), c.reply) << c.name;
    EXPECT_EQ(line.frames(), c.frames) << c.name;
    EXPECT_EQ(errors(), c.errors) << c.name;
  }
}

TEST_F(Scpi, TheErrorQueueAnswersOldestFirstAndCountsAndClears) {
  EXPECT_EQ(run({"SYST:ERR?", "SYST:ERR:COUN?"}), "0,\"No error\"\n0\n");
  // Three different codes, so the answers below also show their order.
  run({"FROB", "FREQ -5", "FREQ 1 V"});
  // The count takes nothing off the queue; each of the other queries takes one entry, and the
  // fourth finds it empty.
  EXPECT_EQ(run({"SYSTem:ERRor:COUNt?", "SYST:ERR:NEXT?", "syst:err?;:SYST:ERR?;:SYST:ERR?"}),
            "3\n-113,\"Undefined header\"\n-222,\"Data out of range\";-131,\"Invalid suffix\";0,\"No error\"\n");
  // Two fresh errors go in first, so the count of 0 afterwards is the work of *CLS.
  run({"FROB", "FROB", "*CLS", "*ESR?"});
  EXPECT_EQ(run({"SYST:ERR:COUN?"}), "0\n");
}

TEST_F(Scpi, AFullQueueEndsInQueueOverflowAndKeepsTheOldest) {
  // A code unlike the rest, so that finding it at the front proves the oldest entry was kept.
  run({"FREQ -1"});
  for (int i = 0; i < 40; ++i) run({"FROB"});
  std::vector<int> codes = errors();
  ASSERT_EQ(codes.size(), static_cast<std::size_t>(kScpiErrorQueueSize));
  EXPECT_EQ(codes.front(), -222);
  EXPECT_EQ(codes[kScpiErrorQueueSize - 2], -113);
  // The overflow takes the last place itself: the size stays the same, and the entry before it is
  // still an ordinary error.
  EXPECT_EQ(codes.back(), -350);
  // Exactly full is not yet an overflow.
  for (int i = 0; i < kScpiErrorQueueSize; ++i) run({"FROB"});
  // The earlier errors() call emptied the queue, so the loop above fills it exactly, and the last
  // entry must be a -113 and no -350.
  codes = errors();
  EXPECT_EQ(codes.back(), -113);
}

TEST_F(Scpi, EachClientHasItsOwnQueueAndRegistersButTheChannelsAreShared) {
  ScpiClient other;
  resetScpiClient(&other);
  run({"FROB", "*ESE 32"});
  // The error, its event bit and the *ESE value were all raised through the first client, so the
  // second reads 0 for each.
  EXPECT_EQ(run({"SYST:ERR:COUN?;*ESE?;*ESR?"}, &other), "0;0;0\n");
  run({"OUTP2 ON;SOUR2:FREQ 1500"}, &other);
  // Set by the other client, read by the first: channels belong to the instrument.
  EXPECT_EQ(run({"OUTP2?;SOUR2:FREQ?"}), "1;1499.9997802078724\n");
  EXPECT_EQ(errors(), std::vector<int>{-113});
}

TEST_F(Scpi, IdentityAnswersTheInstrumentsOwnSerial) {
  instrument.identity = wavedeskIdentity("3F2A9C1B7E40");
  const std::string answer = run({"*IDN?"});
  // The firmware text comes from the identity itself, so a new version does not break the test.
  EXPECT_EQ(answer, std::string("wavedesk,wavedesk-send,3F2A9C1B7E40,") + instrument.identity.firmware + "\n");
}

TEST_F(Scpi, SelfTestTellsWhetherThePortAnswers) {
  EXPECT_EQ(run({"*TST?"}), "0\n");
  // The same query must now answer 1, so the result is worked out anew each time.
  line.portStopsAnswering();
  EXPECT_EQ(run({"*TST?"}), "1\n");
}

TEST_F(Scpi, AFrameThatFailsOnTheLineIsAnError) {
  line.lineNeverDrains();
  run({"OUTP ON"});
  EXPECT_EQ(errors(), std::vector<int>{-240});
  // The frame did reach the port; the error is about the line that never drained after it.
  EXPECT_EQ(line.frames().size(), 1u);
}

TEST_F(Scpi, AnUnreadAnswerShowsInTheStatusByte) {
  // The last argument makes the run count an earlier answer as still unread, which *STB? shows as
  // 16, the message available bit of IEEE 488.2.
  const std::string reply = line.run(&client, "*STB?", true);
  EXPECT_EQ(reply, "16\n");
}

TEST_F(Scpi, ASettingsFrequencyThatNoWordCarriesKeepsTheChannelOff) {
  // The reset takes the value without complaint; it is switching on that fails, with -221 and not
  // -222, as the fault lies in a setting and not in the command's parameter.
  instrument.resetFreq[0] = -5;
  resetGenerator(&instrument);
  EXPECT_EQ(run({"OUTP ON", "OUTP?"}), "0\n");
  EXPECT_TRUE(line.frames().empty());
  EXPECT_EQ(errors(), std::vector<int>{-221});
}

TEST_F(Scpi, A24BitAccumulatorHasItsOwnHighestFrequency) {
  // Length and step go together: the step is 20e6 / 10 / 2^24 = 0.1192 Hz, and the highest
  // frequency is 2^24 - 1 steps, 2 MHz less one step.
  instrument.accumLen = 24;
  instrument.freqStep = computeFreqStep(20000000, 10, 24);
  EXPECT_EQ(run({"FREQ? MAX", "OUTP ON;FREQ MAX"}), "1999999.8807907104\n");
  // Only the last frame counts here, as OUTP ON has sent the default frequency before it.
  EXPECT_EQ(line.frames().back(), std::make_pair(1, int64_t{0xFFFFFF}));
  // Above this highest of 1999999.88 Hz, though the 32-bit default would still take it.
  run({"FREQ 1999999.9"});
  EXPECT_EQ(errors(), std::vector<int>{-222});
}

TEST_F(Scpi, NoUsableStepRefusesEveryFrequency) {
  // A divider of 0 leaves no step to count in, so even 0 Hz is refused. Switching on gives -221
  // for the stored frequency, the two FREQ commands -222 for their own.
  instrument.freqStep = computeFreqStep(20000000, 0, 32);
  run({"OUTP2 ON", "FREQ 0", "FREQ 1000"});
  EXPECT_TRUE(line.frames().empty());
  EXPECT_EQ(errors(), (std::vector<int>{-221, -222, -222}));
}

// ---- the pieces --------------------------------------------------------------

TEST_F(Scpi, HelpHeadersListsWhatIsServedInADefiniteLengthBlock) {
  const std::string reply = run({"syst:help:head?;*IDN?"});
  ASSERT_EQ(reply[0], '#') << reply;
  // A block opens with "#", one digit telling how many digits the length has, then the length:
  // "#3512" is followed by 512 bytes of data.
  const std::size_t digits = static_cast<std::size_t>(reply[1] - '0');
  const std::size_t length = std::stoul(reply.substr(2, digits));
  const std::string data = reply.substr(2 + digits, length);
  // The data has line ends of its own, so only the length tells where it stops; one byte off and
  // the text after it would not start with ";".
  EXPECT_EQ(reply.substr(2 + digits + length), ";" + idnAnswer(wavedeskIdentity(kNoSerial)) + "\n") << "the block's length is its data's";
  EXPECT_EQ(data.back(), '\n');
  for (const char* line : {"*IDN?/qonly/\n", "*RST/nquery/\n", "*ESE\n", "[:SOURce#]:FREQuency[:CW|FIXed]\n",
                           ":OUTPut#[:STATe]\n", ":SYSTem:ERRor[:NEXT]?/qonly/\n", ":SYSTem:HELP:HEADers?/qonly/\n"})
    EXPECT_NE(data.find(line), std::string::npos) << line;
  // The rows are searched for the query form, which would appear only if it had a line to itself.
  EXPECT_EQ(data.find("*OPC?"), std::string::npos) << "a setting and its query share one line";
  EXPECT_EQ(data.find("VOLT"), std::string::npos) << "what the generator lacks is not served";
  EXPECT_EQ(run({"SYST:HELP:HEAD"}), "");
  EXPECT_EQ(errors(), std::vector<int>{-113}) << "a query only";
}

TEST(ScpiNumber, ReadsOneRoundingFromTheTextWithItsSuffix) {
  struct NumberCase {
    const char* text;
    ScpiNumberKind kind;
    // Compared only where the kind is Value; the zeros beside the keywords and the bad texts are
    // fillers.
    double value;
  } cases[] = {
      {"1000", ScpiNumberKind::Value, 1000.0},
      {"0.1", ScpiNumberKind::Value, 0.1},
      {"0.0001KHZ", ScpiNumberKind::Value, 0.1},  // 1e-4 * 1e3 would round twice: 0.1 needs one rounding
      {"100 mHz", ScpiNumberKind::Value, 1e8},
      {"3.3GHZ", ScpiNumberKind::Value, 3.3e9},
      {"-0", ScpiNumberKind::Value, 0.0},
      {"000.000e5", ScpiNumberKind::Value, 0.0},
      {"1e-400", ScpiNumberKind::Value, 0.0},
      {"1e99999999999", ScpiNumberKind::Value, HUGE_VAL},
      {"9007199254740993", ScpiNumberKind::Value, 9007199254740992.0},  // a tie, to even
      {"9007199254740993.0000000000000000000000001", ScpiNumberKind::Value, 9007199254740994.0},
      {"mAx", ScpiNumberKind::Maximum, 0},
      {"MINIMUM", ScpiNumberKind::Minimum, 0},
      {"def", ScpiNumberKind::Default, 0},
      {"MAXI", ScpiNumberKind::NotANumber, 0},
      {"", ScpiNumberKind::BadNumber, 0},
      {"+", ScpiNumberKind::BadNumber, 0},
      {".", ScpiNumberKind::BadNumber, 0},
      {"1e+", ScpiNumberKind::BadNumber, 0},
      {"1 2", ScpiNumberKind::BadNumber, 0},
      {"--1", ScpiNumberKind::BadNumber, 0},
      {"1KZ", ScpiNumberKind::BadSuffix, 0},
      {"1 HZZ", ScpiNumberKind::BadSuffix, 0},
  };
  for (const NumberCase& c : cases) {
    // Too large a number is still a Value, HUGE_VAL; refusing it is left to the command, as FREQ
    // 1e400 shows with its -222.
    const ScpiNumber n = parseScpiNumber(c.text, ScpiUnits::Hertz);
    EXPECT_EQ(n.kind, c.kind) << c.text;
    if (c.kind == ScpiNumberKind::Value) {
      // Compared exactly and not within a tolerance, since an error in the last bit is what the
      // cases look for.
      EXPECT_EQ(n.value, c.value) << c.text;
    }
  }
  // The unit must be one the caller allows: HZ is fine above and a bad suffix where no unit is
  // taken.
  EXPECT_EQ(parseScpiNumber("5HZ", ScpiUnits::None).kind, ScpiNumberKind::BadSuffix);
  // A mantissa of thousands of digits rounds as its exact value does: just
  // above the tie between 2^53 and 2^53 + 2 at its very end.
  std::string longTie = "9007199254740993." + std::string(3000, '0') + "1";
  EXPECT_EQ(parseScpiNumber(longTie, ScpiUnits::None).value, 9007199254740994.0);
  // The same zeros without the final 1 remain an exact tie and go to the even neighbour, so a long
  // tail alone must not round up.
  EXPECT_EQ(parseScpiNumber("9007199254740993." + std::string(3000, '0'), ScpiUnits::None).value,
            9007199254740992.0);
  // A long mantissa and a large exponent that undo each other.
  EXPECT_EQ(parseScpiNumber("1" + std::string(200000, '0') + "e-200000", ScpiUnits::None).value, 1.0);
  // Neither part fits a double by itself, as 1e200001 is infinite and the mantissa would become 0;
  // the exponent has to be joined to the digits before anything is converted.
  EXPECT_EQ(parseScpiNumber("0." + std::string(200000, '0') + "25e200001", ScpiUnits::None).value, 2.5);
}

TEST(ScpiProgram, SplitsUnitsHeadersAndParameters) {
  std::vector<ScpiUnit> units;
  // Quotes shield the ";" and the "," inside them, so this is three units and not four; blanks
  // around a parameter go, while the one inside "1 kHz" stays.
  ASSERT_EQ(parseScpiMessage(":SOUR2:FREQ  1 kHz , 'a;b,c' ;*idn?;SYST:ERR?", &units), kScpiNoError);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_TRUE(units[0].absolute && !units[0].query && !units[0].common);
  EXPECT_EQ(units[0].nodes, (std::vector<std::string_view>{"SOUR2", "FREQ"}));
  EXPECT_EQ(units[0].params, (std::vector<std::string_view>{"1 kHz", "'a;b,c'"}));
  EXPECT_TRUE(units[1].common && units[1].query);
  // The "*" is kept as the common flag and not in the name, and the name keeps the case it was
  // sent in.
  EXPECT_EQ(units[1].nodes, std::vector<std::string_view>{"idn"});
  EXPECT_TRUE(units[2].query && units[2].params.empty());
  for (const char* bad : {"FREQ:", "::FREQ", "*", "FREQ?1", "1FREQ", "FREQ 1,", "FREQ \"x", ":"}) {
    EXPECT_NE(parseScpiMessage(bad, &units), kScpiNoError) << bad;
    // units still held the three good ones when the first bad message came, so a failed parse has
    // to empty it; that leaves a caller nothing to run from a refused message.
    EXPECT_TRUE(units.empty()) << bad;
  }
}

}  // namespace
