// The virtual generator's command line.
#include "tools/virtual-generator/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One source is needed, and no more than one, unless --help or --version is given. A value may
// follow its option as the next argument or after an equals sign. --baud is refused with --pty and
// for a rate such as 12345, --frames 0 is refused, and options that take no value refuse =1.
TEST(VgenOptions, AcceptsEachModeAndRejectsBadLines) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    SourceMode mode;
    const char* source;
  } cases[] = {
      {{"--pty", "/tmp/link"}, true, SourceMode::Pty, "/tmp/link"},
      {{"--replay=rec.bin", "--frames", "3"}, true, SourceMode::Replay, "rec.bin"},
      {{"/dev/ttyUSB0", "--baud", "9600", "--timeout", "1.5"}, true, SourceMode::Device, "/dev/ttyUSB0"},
      {{"--help"}, true, SourceMode::None, ""},
      {{"--version"}, true, SourceMode::None, ""},
      {{"--version=1"}, false, SourceMode::None, ""},
      {{}, false, SourceMode::None, ""},
      {{"--pty", "/tmp/a", "/dev/ttyS0"}, false, SourceMode::None, ""},
      {{"--pty"}, false, SourceMode::None, ""},
      {{"--pty", "/tmp/a", "--baud", "9600"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--baud", "12345"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--frames", "0"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--timeout", "-1"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--gap", "x"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--gap", "+5"}, false, SourceMode::None, ""},  // plain digits, as every tool reads them
      {{"/dev/ttyS0", "--frames", " 5"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--verbose"}, true, SourceMode::Device, "/dev/ttyS0"},
      {{"/dev/ttyS0", "--verbose=1"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--quiet"}, false, SourceMode::None, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"wavedesk-vgen"};
    // The entry before these stands for the program's own name, as in main. No null ends the list,
    // so the parser has to go by the count.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    std::string error;
    const bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(ok, c.ok) << shown << error;
    // Refused rows hold None and an empty source only as filler, so the options are not looked at
    // after a failure.
    if (ok && c.ok) {
      EXPECT_EQ(options.mode, c.mode) << shown;
      EXPECT_EQ(options.source, c.source) << shown;
    }
    // A refusal has to come with a message, whatever its reason.
    if (!ok) {
      EXPECT_FALSE(error.empty()) << shown;
    }
  }
}

// --version, like --help, needs no source and ends the program after it.
TEST(VgenOptions, VersionNeedsNothingElse) {
  // The second line also names a source, which must not stop --version from being accepted.
  for (std::vector<const char*> argv : {std::vector<const char*>{"wavedesk-vgen", "--version"},
                                        std::vector<const char*>{"wavedesk-vgen", "--pty", "/tmp/a", "--version"}}) {
    Options options;
    std::string error;
    ASSERT_TRUE(parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.help);
  }
}

TEST(VgenOptions, Defaults) {
  const char* argv[] = {"wavedesk-vgen", "--pty", "/tmp/link"};
  Options options;
  std::string error;
  ASSERT_TRUE(parseOptions(3, argv, &options, &error));
  // An empty ini is what makes readGeneratorSettings look in its two usual places. gapMillis is
  // the pause after which resync lets the next byte start a frame. A maxFrames of 0 means no limit
  // was asked for; it can't be confused with a given value, since --frames 0 is refused above.
  EXPECT_EQ(options.ini, "");
  EXPECT_TRUE(options.resync);
  EXPECT_EQ(options.gapMillis, 200);
  EXPECT_EQ(options.maxFrames, 0);
  EXPECT_EQ(options.baud, 0);
}

}  // namespace
