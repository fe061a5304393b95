// wavedesk-send's command line: what each form means, and every bad input
// refused with its own message before anything is read or sent.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tools/send/send_options.h"

namespace {

// Builds the argument array as main would get it, with the program's name at index 0. Unlike
// main's argv it has no null pointer after the last word, so the parser has to go by the count.
// The pointers lead into words, which is gone once this returns: whatever the tests read from
// options afterwards has to be a copy.
bool parse(std::vector<std::string> words, SendOptions* options, std::string* error) {
  std::vector<const char*> argv{"wavedesk-send"};
  // By reference: c_str() of a copy made for each turn of the loop would dangle before the parser
  // runs.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return parseSendOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

struct FreqCase {
  const char* text;
  double freq;
};

// FREQ is read whole by readFrequencyHz (its own tests cover the forms);
// here, that the command line uses it for every frequency it takes.
TEST(SendOptions, SetTakesTheWholeFrequencyText) {
  // $5DC is 5*256 + 13*16 + 12 = 1500 and %1010 is 8 + 2 = 10. -1000 and 4294967296 (2^32) pass as
  // well, since the parser judges the form of a frequency and not its range.
  const FreqCase cases[] = {
      {"1000", 1000}, {"007", 7}, {" $5DC", 1500}, {"1000 Hz", 1000}, {"-1000", -1000}, {"%1010", 10},
      {"1k", 1000}, {"1e6", 1e6}, {"1.5", 1.5}, {"1 kHz", 1000}, {"4294967296", 4294967296.0},
  };
  for (const FreqCase& c : cases) {
    SendOptions o;
    std::string error;
    // A refused line ends the test here, as the fields checked below would then say nothing about
    // the text.
    ASSERT_TRUE(parse({"set", "2", c.text}, &o, &error)) << c.text << ": " << error;
    EXPECT_EQ(o.command, SendCommand::Set);
    EXPECT_EQ(o.channel, 2);
    EXPECT_EQ(o.freq, c.freq) << c.text;
  }
  SendOptions o;
  std::string error;
  // START, STOP and STEP go by position, each with a unit of its own. "2 MHz" is one word with a
  // blank inside, as a shell passes it when quoted.
  ASSERT_TRUE(parse({"sweep", "1", "1.5k", "2 MHz", "0.25", "--dwell", "10"}, &o, &error)) << error;
  EXPECT_EQ(o.start, 1500);
  EXPECT_EQ(o.stop, 2e6);
  EXPECT_EQ(o.step, 0.25);
}

// The same options are parsed into again and again, so the checks for empty fields also prove that
// each parse starts from the defaults: "points.txt" and the first --exec must not live on into the
// next command line.
TEST(SendOptions, ListTakesAChannelAFileOrStandardInputAndTheCommandToRun) {
  SendOptions o;
  std::string error;
  // The command for --exec is a single word. Its own --read, blanks and redirection are kept as
  // text and not taken for options of the sender.
  ASSERT_TRUE(parse({"list", "2", "points.txt", "--dwell", "50", "--exec", "./meter --read > /dev/null"}, &o,
                    &error))
      << error;
  EXPECT_EQ(o.command, SendCommand::List);
  EXPECT_EQ(o.channel, 2);
  EXPECT_EQ(o.listFile, "points.txt");
  EXPECT_EQ(o.dwellMillis, 50u);
  EXPECT_EQ(o.exec, "./meter --read > /dev/null");
  ASSERT_TRUE(parse({"list", "1", "--dwell=20"}, &o, &error)) << error;
  EXPECT_TRUE(o.listFile.empty());
  EXPECT_TRUE(o.exec.empty());
  // A lone dash is a word and not an option, and gives the same empty listFile as no file at all.
  // As empty stands for standard input, a FILE given as "" has to be refused, which the table of
  // bad input checks.
  ASSERT_TRUE(parse({"list", "1", "-", "--dwell=20"}, &o, &error)) << error;
  EXPECT_TRUE(o.listFile.empty()) << "- is standard input";
  // The value is everything after the "=", blanks included, and the parser leaves the $ name
  // unexpanded.
  ASSERT_TRUE(parse({"sweep", "1", "10", "100", "10", "--dwell", "20", "--exec=echo $WAVEDESK_REQ_HZ"}, &o, &error));
  EXPECT_EQ(o.exec, "echo $WAVEDESK_REQ_HZ");
}

TEST(SendOptions, OptionsGoAnywhereAndTakeTheirValues) {
  SendOptions o;
  std::string error;
  // --ini=x/panel.ini stands between STOP and STEP on purpose: with the options taken out, the
  // words left are sweep 1 100 1000 100, so the last 100 is still STEP.
  ASSERT_TRUE(parse({"sweep", "1", "100", "1000", "--ini=x/panel.ini", "100", "--dwell", "20", "--port",
                     "/dev/ttyUSB0", "--baud", "19200", "--json", "--dry-run"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.command, SendCommand::Sweep);
  EXPECT_EQ(o.channel, 1);
  EXPECT_EQ(o.start, 100);
  EXPECT_EQ(o.stop, 1000);
  EXPECT_EQ(o.step, 100);
  EXPECT_EQ(o.dwellMillis, 20u);
  // 0 points per decade marks a sweep by STEP. --log 0 is refused, so a 0 here can only mean that
  // --log was not given.
  EXPECT_EQ(o.perDecade, 0u);
  EXPECT_EQ(o.ini, "x/panel.ini");
  EXPECT_TRUE(o.iniGiven);
  EXPECT_EQ(o.port, "/dev/ttyUSB0");
  EXPECT_EQ(o.baud, 19200);
  EXPECT_TRUE(o.json && o.dryRun);

  // Parsed into the options filled above, so the path, port and speed must fall back to their
  // defaults. iniGiven is needed because the path alone can't tell the default from an explicit
  // --ini wavedesk.ini. A baud of 0 means none was given, as --baud 0 is refused.
  ASSERT_TRUE(parse({"sweep", "2", "10", "100000", "--log", "5", "--dwell=50"}, &o, &error)) << error;
  EXPECT_EQ(o.perDecade, 5u);
  EXPECT_EQ(o.dwellMillis, 50u);
  EXPECT_EQ(o.ini, "wavedesk.ini");
  EXPECT_FALSE(o.iniGiven);
  EXPECT_TRUE(o.port.empty());
  EXPECT_EQ(o.baud, 0);

  // "--" may come before the command itself; set is still found as the first word after it.
  ASSERT_TRUE(parse({"--", "set", "1", "-5"}, &o, &error)) << error;
  EXPECT_EQ(o.freq, -5);  // read; the range is checked with the settings
}

// One switch for every command, serve among them, in either spelling and
// anywhere; after "--" a word is a word.
TEST(SendOptions, VerboseIsOneOptionForEveryCommand) {
  const std::vector<std::vector<std::string>> lines = {
      {"-v", "set", "1", "1000"},
      {"set", "1", "1000", "--verbose"},
      {"sweep", "1", "1", "2", "1", "--dwell", "20", "-v"},
      {"list", "2", "--verbose", "--dwell", "20"},
      {"serve", "-v"},
      {"--verbose", "serve", "--vxi11"},
  };
  for (const std::vector<std::string>& line : lines) {
    // New options for each line, so that a true left by the line before can't pass for this one's.
    SendOptions o;
    std::string error;
    ASSERT_TRUE(parse(line, &o, &error)) << line[0] << ": " << error;
    EXPECT_TRUE(o.verbose) << line[0];
  }
  SendOptions o;
  std::string error;
  ASSERT_TRUE(parse({"set", "1", "1000"}, &o, &error));
  EXPECT_FALSE(o.verbose);
  // With "--" in front, the words are set, 1 and -v, so -v lands in the place of FREQ and is
  // refused as a frequency.
  EXPECT_FALSE(parse({"--", "set", "1", "-v"}, &o, &error));
  EXPECT_NE(error.find("FREQ '-v' is not understood"), std::string::npos) << error;
  EXPECT_FALSE(parse({"set", "1", "1000", "--verbose=yes"}, &o, &error));
  EXPECT_NE(error.find("--verbose: takes no value"), std::string::npos) << error;
}

// --port, then WAVEDESK_PORT, then Port in the settings.
TEST(SendOptions, ThePortVariableNamesThePortOnlyWhereTheCommandLineNamesNone) {
  // The variable's value is passed in as text, so the test neither reads nor changes the process's
  // environment. An empty value counts as not set and leaves the source as it was.
  struct Case {
    std::vector<std::string> words;
    const char* variable;
    const char* port;  // empty: Port from the settings
    PortSource source;
  } cases[] = {
      {{"set", "1", "1000"}, "", "", PortSource::Settings},
      {{"set", "1", "1000"}, "/dev/ttyUSB0", "/dev/ttyUSB0", PortSource::Environment},
      {{"--port", "/dev/ttyACM1", "set", "1", "1000"}, "/dev/ttyUSB0", "/dev/ttyACM1", PortSource::Option},
      {{"--port", "COM3", "set", "1", "1000"}, "", "COM3", PortSource::Option},
      {{"serve"}, "COM4", "COM4", PortSource::Environment},
  };
  for (const Case& c : cases) {
    SendOptions o;
    std::string error;
    ASSERT_TRUE(parse(c.words, &o, &error)) << error;
    // This has to follow the parse: it needs to know whether --port was given, and a parse
    // afterwards would set the port back to its default.
    takePortFromEnvironment(c.variable, &o);
    EXPECT_EQ(o.port, c.port) << c.variable;
    EXPECT_EQ(o.portSource, c.source) << c.variable;
  }
}

// The message may stand anywhere in the error, so a case pins only the part that tells this
// refusal from the others.
struct BadCase {
  std::vector<std::string> words;
  const char* message;  // a part of the one-line error
};

TEST(SendOptions, BadInputIsRefusedWithItsOwnMessage) {
  // Some rows sit on an edge. "01" is refused because a channel is matched as text and not as a
  // number. In "set 1 -- --" the first "--" ends the options and the second is FREQ. A baud of
  // 4294967296 is 2^32, which would become 0 if cut to 32 bits. Ten ports from 65527 would end at
  // 65536, one past the last port number.
  const BadCase cases[] = {
      {{}, "give a command"},
      {{"blink", "1"}, "unknown command 'blink'"},
      {{"set", "3", "1000"}, "unknown channel '3'"},
      {{"set", "0", "1000"}, "unknown channel '0'"},
      {{"set", "01", "1000"}, "unknown channel '01'"},
      {{"sweep", "ch1", "1", "2", "1", "--dwell", "20"}, "unknown channel 'ch1'"},
      {{"set", "1", "abc"}, "FREQ 'abc' is not understood: 'abc' is not a number"},
      {{"set", "1", ""}, "FREQ '' is not understood: no number"},
      {{"set", "1", "$"}, "FREQ '$' is not understood: no hexadecimal digit"},
      {{"set", "1", "12abc"}, "FREQ '12abc' is not understood: 'abc' is not a unit"},
      {{"set", "1", "1,5"}, "FREQ '1,5' is not understood"},
      {{"set", "1", "1e400"}, "FREQ '1e400' is not understood: too large"},
      {{"set", "1", "--", "--"}, "FREQ '--' is not understood"},
      {{"sweep", "1", "x", "2000", "100", "--dwell", "20"}, "START 'x' is not understood"},
      {{"sweep", "1", "1000", "end", "100", "--dwell", "20"}, "STOP 'end' is not understood"},
      {{"sweep", "1", "1000", "2000", "fine", "--dwell", "20"}, "STEP 'fine' is not understood"},
      {{"list", "3", "--dwell", "20"}, "unknown channel '3'"},
      {{"list"}, "list takes a channel and at most one file"},
      {{"list", "1", "a", "b", "--dwell", "20"}, "list takes a channel and at most one file"},
      {{"list", "1", "a"}, "list needs --dwell MS"},
      {{"list", "1", "", "--dwell", "20"}, "FILE is empty"},
      {{"list", "1", "--log", "3", "--dwell", "20"}, "--log belongs to sweep"},
      {{"set", "1", "1000", "--exec", "true"}, "--exec belong to sweep and list"},
      {{"sweep", "1", "1", "2", "1", "--dwell", "20", "--exec", ""}, "--exec: expected a command"},
      {{"set", "1"}, "set takes a channel and a frequency"},
      {{"set", "1", "1000", "2000"}, "set takes a channel and a frequency"},
      {{"set", "1", "1000", "--dwell", "20"}, "--dwell, --log and --exec belong to sweep and list"},
      {{"sweep", "1", "1000", "2000", "100"}, "sweep needs --dwell MS"},
      {{"sweep", "1", "1000", "2000", "--dwell", "20"}, "sweep takes CH START STOP STEP"},
      {{"sweep", "1", "10", "1000", "100", "--log", "3", "--dwell", "20"}, "(no STEP)"},
      {{"sweep", "1", "1000", "2000", "100", "--dwell", "0"}, "--dwell: expected milliseconds"},
      {{"sweep", "1", "1000", "2000", "100", "--dwell", "-5"}, "--dwell: expected milliseconds"},
      {{"sweep", "1", "1000", "2000", "100", "--dwell", "2.5"}, "--dwell: expected milliseconds"},
      {{"sweep", "1", "10", "1000", "--log", "0", "--dwell", "20"}, "--log: expected points per decade"},
      {{"set", "1", "1000", "--baud", "0"}, "--baud: expected a line speed"},
      {{"set", "1", "1000", "--baud", "fast"}, "--baud: expected a line speed"},
      {{"set", "1", "1000", "--baud", "4294967296"}, "--baud: expected a line speed"},
      {{"set", "1", "1000", "--port", ""}, "--port: expected a device"},
      {{"set", "1", "1000", "--ini"}, "--ini needs a value"},
      {{"set", "1", "1000", "--json=yes"}, "--json: takes no value"},
      {{"serve", "--core-ports", "40000"}, "--core-ports goes with --vxi11"},
      {{"serve", "--vxi11", "--core-ports", "65527"}, "--core-ports: expected the first of 10 ports, 1 to 65526"},
      {{"serve", "--vxi11", "--core-ports", "0"}, "--core-ports: expected the first of 10 ports"},
      {{"serve", "--idn-model", "SDG 1062X"}, "--idn-model: expected a model name"},
      {{"serve", "--idn-model", ""}, "--idn-model: expected a model name"},
      {{"set", "1", "1000", "--idn-model", "SDG2042X"}, "belong to serve"},
      {{"set", "1", "1000", "--core-ports", "40000"}, "belong to serve"},
      {{"set", "1", "1000", "--frames", "3"}, "unknown option --frames"},
      {{"serve", "--serial", "A,B"}, "--serial: expected 1 to 40 letters, digits and - _ . + / : #"},
      {{"serve", "--serial", ""}, "--serial: expected 1 to 40"},
      {{"serve", "--mdns-name", "bench\tleft"}, "--mdns-name: expected a name of 1 to 63 bytes of UTF-8"},
      {{"serve", "--no-mdns=yes"}, "--no-mdns: takes no value"},
      {{"set", "1", "1000", "--serial", "WD-1"}, "belong to serve"},
      {{"set", "1", "1000", "--no-mdns"}, "belong to serve"},
  };
  for (const BadCase& c : cases) {
    SendOptions o;
    std::string error;
    std::string shown;
    // Brackets keep empty words and blanks visible in a failure: set, 1 and an empty FREQ show as
    // [set][1][].
    for (const std::string& w : c.words) shown += "[" + w + "]";
    EXPECT_FALSE(parse(c.words, &o, &error)) << shown;
    EXPECT_NE(error.find(c.message), std::string::npos) << shown << " gave: " << error;
  }
}

TEST(SendOptions, ServeTakesTheCorePortsBaseAndTheModelForAScope) {
  SendOptions o;
  std::string error;
  // 65526 is the highest base allowed: its ten ports run from 65526 to 65535.
  ASSERT_TRUE(parse({"serve", "--vxi11", "--core-ports", "65526", "--idn-model=SDG2042X"}, &o, &error)) << error;
  EXPECT_EQ(o.corePortBase, 65526);
  EXPECT_EQ(o.idnModel, "SDG2042X");
  ASSERT_TRUE(parse({"serve", "--vxi11"}, &o, &error)) << error;
  // 0 and the empty model stand for options not given. Neither can be typed, since both values are
  // refused on the command line.
  EXPECT_EQ(o.corePortBase, 0);
  EXPECT_EQ(o.idnModel, "");
}

TEST(SendOptions, ServeTakesItsSerialAndHowItIsAdvertised) {
  SendOptions o;
  std::string error;
  ASSERT_TRUE(parse({"serve"}, &o, &error)) << error;
  EXPECT_EQ(o.serial, "");
  EXPECT_FALSE(o.noMdns);
  EXPECT_EQ(o.mdnsName, "");
  // The name is 20 bytes of UTF-8, nine Cyrillic letters of two bytes each, a blank and a digit,
  // within the limit of 63. A name together with --no-mdns is no error, and both are kept.
  ASSERT_TRUE(parse({"serve", "--serial=WD-7", "--mdns-name", "Генератор 2", "--no-mdns"}, &o, &error)) << error;
  EXPECT_EQ(o.serial, "WD-7");
  EXPECT_EQ(o.mdnsName, "Генератор 2");
  EXPECT_TRUE(o.noMdns);
}

TEST(SendOptions, HelpWinsOverEverythingElse) {
  SendOptions o;
  std::string error;
  // Channel 9 is unknown and the frequency is missing, yet the parse succeeds: help has to be
  // noticed before the words are checked.
  EXPECT_TRUE(parse({"set", "9", "--help"}, &o, &error));
  EXPECT_TRUE(o.help);
  // Without a command this would be refused with "give a command" if -h did not come first.
  EXPECT_TRUE(parse({"-h"}, &o, &error));
  EXPECT_TRUE(o.help);
}

TEST(SendOptions, VersionNeedsNoCommand) {
  SendOptions o;
  std::string error;
  EXPECT_TRUE(parse({"--version"}, &o, &error)) << error;
  EXPECT_TRUE(o.version);
  // As with help, the bad channel and the missing frequency don't matter here. help must stay
  // false, so that a caller can tell the two requests apart.
  EXPECT_TRUE(parse({"set", "9", "--version"}, &o, &error)) << error;
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
  // Asking for the version excuses bad words but not a value on the switch itself.
  EXPECT_FALSE(parse({"--version=2"}, &o, &error));
}

}  // namespace
