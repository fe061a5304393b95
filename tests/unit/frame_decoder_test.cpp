// The virtual generator: frame decoding and the report lines, the settings it
// takes from the panel's file, its command line, and the built program run
// on recorded streams, on a pty pair it makes and on an existing device.
#include "tools/virtual-generator/frame_decoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tests/fakes/fake_platform.h"
#include "tools/virtual-generator/generator_settings.h"
#include "tools/virtual-generator/line_settings.h"
#include "tools/virtual-generator/options.h"

// Tests the generator at two levels: library functions called directly with tables of inputs and
// expected text, and the built program spawned as a child. The direct tests turn bytes into
// frames, frames into report lines, and settings into the frequency step those lines use. The
// program tests create a temporary directory, start a Generator on it, play the panel's part
// through a file or a pty, and read the child's output line by line. Those reads also synchronise
// the two processes, so the opening lines must be consumed in order before anything is sent.
// finish() then collects the remaining lines and the exit status.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Decodes a whole stream, fed in pieces of `piece` bytes, into report lines;
// a leftover is reported as at the end of a stream.
Lines decodeStream(const Bytes& stream, double step, std::size_t piece) {
  // One decoder lives across all the pieces because it holds the bytes of a frame still
  // incomplete; the frames vector is new for each piece, so no frame is formatted twice. `piece`
  // must be above zero, or the loop would not advance.
  FrameDecoder decoder;
  Lines lines;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    std::vector<FrameChunk> frames;
    feedBytes(decoder, stream.data() + at, std::min(piece, stream.size() - at), &frames);
    for (const FrameChunk& f : frames) lines.push_back(formatFrameLine(f, step));
  }
  FrameChunk partial;
  // A null reason gives the bare partial line; a reason text is added in parentheses, as the idle
  // gap test shows.
  if (takePartial(decoder, &partial)) lines.push_back(formatPartialLine(partial, nullptr));
  return lines;
}

// One row: the three settings that fix the frequency step, the raw bytes, and the exact lines
// expected. Comparing text rather than numbers lets the rows expect nan, which is not equal to
// itself as a double.
struct StreamCase {
  const char* what;
  int32_t GenFreq, Cycle, AccumLen;
  Bytes stream;
  Lines lines;
};

// A frame is one command byte, 03 for channel 1 or 05 for channel 2, then a 32-bit word with its
// low byte first: 9C C4 20 00 is 0x0020C49C, or 2147484. The step is GenFreq / 2^AccumLen / Cycle,
// here 20000000 / 2^32 / 10, about 0.00046566 Hz, which gives 1000.000164 Hz. The word is read as
// unsigned, so -1000 Hz, sent as 2^32 - 2147484, prints as 2000000 Hz less 1000.000164.
TEST(FrameDecoder, DecodesRecordedStreams) {
  const StreamCase cases[] = {
      {"the panel's frames for 1000 Hz, 2000 Hz and -1000 Hz with the default settings",
       20000000, 10, 32,
       {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x05, 0x37, 0x89, 0x41, 0x00, 0x05, 0x64, 0x3B, 0xDF, 0xFF},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=1000.000164 Hz",
        "frame ch=2 word=4294967 bytes=05 37 89 41 00 freq=1999.999862 Hz",
        "frame ch=2 word=4292819812 bytes=05 64 3B DF FF freq=1998999.999836 Hz"}},
      {"AccumLen 24: 1000 Hz and 2000 Hz", 20000000, 10, 24,
       {0x03, 0xC5, 0x20, 0x00, 0x00, 0x05, 0x89, 0x41, 0x00, 0x00},
       {"frame ch=1 word=8389 bytes=03 C5 20 00 00 freq=1000.046730 Hz",
        "frame ch=2 word=16777 bytes=05 89 41 00 00 freq=1999.974251 Hz"}},
      {"Cycle 0: an infinite step, and 0 times infinity", 20000000, 0, 32,
       {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=inf Hz",
        "frame ch=2 word=0 bytes=05 00 00 00 00 freq=nan Hz"}},
      {"negative GenFreq with Cycle 0", -5, 0, 32,
       {0x03, 0x01, 0x00, 0x00, 0x00}, {"frame ch=1 word=1 bytes=03 01 00 00 00 freq=-inf Hz"}},
      {"GenFreq 0 and Cycle 0", 0, 0, 32, {0x03, 0x01, 0x00, 0x00, 0x00},
       {"frame ch=1 word=1 bytes=03 01 00 00 00 freq=nan Hz"}},
      {"a negative step at word 0 is plain 0 Hz", 20000000, -10, 32, {0x05, 0x00, 0x00, 0x00, 0x00},
       {"frame ch=2 word=0 bytes=05 00 00 00 00 freq=0.000000 Hz"}},
      {"unknown command bytes carry no frequency", 20000000, 10, 32,
       {0x07, 0x9C, 0xC4, 0x20, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF},
       {"frame ch=? cmd=07 word=2147484 bytes=07 9C C4 20 00", "frame ch=? cmd=04 word=4294967295 bytes=04 FF FF FF FF"}},
      {"a trailing partial frame", 20000000, 10, 32, {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x03, 0x9C},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=1000.000164 Hz", "partial frame: 2 bytes 03 9C"}},
      {"a single stray byte", 20000000, 10, 32, {0x05}, {"partial frame: 1 byte 05"}},
      {"no bytes at all", 20000000, 10, 32, {}, {}},
  };
  for (const StreamCase& c : cases) {
    // The leading true is the fileFound flag. The division is in floating point, so Cycle 0 yields
    // inf, -inf or nan depending on GenFreq instead of trapping as an integer division could.
    const double step = freqStepOf(GeneratorSettings{true, c.GenFreq, c.Cycle, c.AccumLen});
    // Where the reads split the stream must not matter.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      // Pieces of 1 show the decoder every possible split, pieces of 3 cut across the five-byte
      // frames at shifting places, and 64 is longer than any stream in the table, so it arrives in
      // one call.
      EXPECT_EQ(decodeStream(c.stream, step, piece), c.lines) << c.what << ", pieces of " << piece;
    }
  }
}

// The decoder has no clock of its own: calling takePartial is what ends the unfinished frame, and
// it both hands out the pending bytes and clears them. The caller decides when a gap has passed.
TEST(FrameDecoder, IdleGapStartsANewFrame) {
  // The panel gave up after two bytes; after the gap the next frame is whole.
  const Bytes cutShort = {0x03, 0x9C};
  const Bytes next = {0x05, 0x37, 0x89, 0x41, 0x00};
  const double step = freqStepOf(GeneratorSettings{true, 20000000, 10, 32});

  FrameDecoder decoder;
  std::vector<FrameChunk> frames;
  feedBytes(decoder, cutShort.data(), cutShort.size(), &frames);
  FrameChunk partial;
  ASSERT_TRUE(takePartial(decoder, &partial));
  EXPECT_EQ(formatPartialLine(partial, "idle gap"), "partial frame: 2 bytes 03 9C (idle gap)");
  EXPECT_FALSE(takePartial(decoder, &partial)) << "a partial frame is reported once";
  feedBytes(decoder, next.data(), next.size(), &frames);
  // feedBytes appends to the vector, and the same one was passed for the two cut-off bytes, so a
  // count of 1 also shows that those bytes produced no frame.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(formatFrameLine(frames[0], step), "frame ch=2 word=4294967 bytes=05 37 89 41 00 freq=1999.999862 Hz");

  // Without the gap the same bytes stay out of step.
  Bytes joined = cutShort;
  joined.insert(joined.end(), next.begin(), next.end());
  // Nothing in the stream marks the start of a frame, so the first five bytes are taken together:
  // 03, then 9C 05 37 89 as 0x8937059C, or 2302084508. The real command byte 05 has become data,
  // and 41 00 is left over.
  EXPECT_EQ(decodeStream(joined, step, 1),
            (Lines{"frame ch=1 word=2302084508 bytes=03 9C 05 37 89 freq=1071991.635486 Hz", "partial frame: 2 bytes 41 00"}));
}

// --- settings taken from the panel's file (over the fake file) ---

class GeneratorSettingsTest : public ::testing::Test {
 protected:
  // The flush comes before the reset, so whatever it does to the fake files or the call record is
  // gone when the test starts.
  void SetUp() override {
    flushSettings();
    resetFakePlatform();
  }
};

// The rows fix the reading rules: key names ignore case, `$` starts a hex number ($1312D00 is
// 20000000), and a value too large for 32 bits wraps, 5000000000 - 2^32 being 705032704. A key
// present with an empty value reads as 0, while an absent key takes its default. Keys below a
// section header are ignored, so in the last row only Cycle = 5 counts.
TEST_F(GeneratorSettingsTest, ReadsTheTopSectionAsThePanelDoes) {
  struct Case {
    const char* content;
    int32_t GenFreq, Cycle, AccumLen;
  } cases[] = {
      {"", 20000000, 10, 32},
      {"GenFreq = 33554432\r\nCycle=1\r\naccumlen = 24\r\n", 33554432, 1, 24},
      {"; hex and odd spacing\nGenFreq =   $1312D00  \nCycle = 10abc\n", 20000000, 10, 32},
      {"GenFreq = 5000000000\r\nCycle = \r\n", 705032704, 0, 32},
      {"Cycle = 5\r\n[Main]\r\nAccumLen = 24\r\nGenFreq = 1\r\n", 20000000, 5, 32},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh fake, so that the checks on recorded calls below concern this
    // row's read alone.
    resetFakePlatform();
    fake.files["gen.ini"].content = c.content;
    const GeneratorSettings s = readGeneratorSettings("gen.ini");
    EXPECT_TRUE(s.fileFound) << c.content;
    EXPECT_EQ(s.GenFreq, c.GenFreq) << c.content;
    EXPECT_EQ(s.Cycle, c.Cycle) << c.content;
    EXPECT_EQ(s.AccumLen, c.AccumLen) << c.content;
    EXPECT_EQ(fake.files["gen.ini"].content, c.content) << "the panel's file is never written";
    // Equal content would not reveal a rewrite with the same text, so the recorded calls are
    // checked too.
    EXPECT_TRUE(callsStartingWith("fileWriteAll").empty());
    EXPECT_TRUE(callsStartingWith("fileCreate").empty());
  }
}

TEST_F(GeneratorSettingsTest, MissingFileGivesTheDefaultsAndIsNotCreated) {
  const GeneratorSettings s = readGeneratorSettings("none.ini");
  EXPECT_FALSE(s.fileFound);
  EXPECT_EQ(formatSettingsLine("none.ini", s),
            "settings ini=none.ini found=no GenFreq=20000000 Cycle=10 AccumLen=32 step=0.00046566128730773926 Hz");
  // count() looks without inserting; indexing with [] as above would itself add the entry.
  EXPECT_EQ(fake.files.count("none.ini"), 0u);
}

// --- line settings ---

TEST(LineSettings, DescribesSpeedDataParityAndStop) {
  struct Case {
    speed_t speed;
    tcflag_t cflag;
    const char* text;
  } cases[] = {
      {B9600, CS8, "line speed=9600 data=8 parity=none stop=1"},
      {B115200, CS7 | PARENB | CSTOPB, "line speed=115200 data=7 parity=even stop=2"},
      {B4800, CS5 | PARENB | PARODD, "line speed=4800 data=5 parity=odd stop=1"},
      {B38400, CS6 | PARENB | PARODD | CMSPAR, "line speed=38400 data=6 parity=mark stop=1"},
      {B1200, CS8 | PARENB | CMSPAR, "line speed=1200 data=8 parity=space stop=1"},
      {B4000000, CS8, "line speed=4000000 data=8 parity=none stop=1"},
      {B0, CS8, "line speed=0 data=8 parity=none stop=1"},
  };
  // cfmakeraw selects CS8, and the character size is a field of several bits, so the old bits must
  // be cleared before the row's are added. On Linux CS5 is zero: merely or-ed in, it would still
  // read as 8 data bits. CMSPAR turns odd parity into mark and even parity into space.
  for (const Case& c : cases) {
    struct termios line {};
    cfmakeraw(&line);
    line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | c.cflag;
    cfsetspeed(&line, c.speed);
    EXPECT_EQ(describeLine(line), c.text);
  }
  // speedCodeOf goes from a number to a termios code and refuses rates without one. It also
  // refuses 0, although describeLine prints B0 as speed 0: a line may be found in that state but
  // not asked for.
  speed_t code;
  EXPECT_TRUE(speedCodeOf(19200, &code));
  EXPECT_EQ(code, static_cast<speed_t>(B19200));
  EXPECT_FALSE(speedCodeOf(12345, &code));
  EXPECT_FALSE(speedCodeOf(0, &code));
}

TEST(LineSettings, NamesOutputTranslationsThatWouldChangeBytes) {
  struct termios line {};
  cfmakeraw(&line);
  EXPECT_EQ(outputTranslations(line), "");
  // OPOST is the master switch for output processing. The other flags count only while it is set,
  // so the function must look at it first and name it only together with a flag that has an
  // effect.
  line.c_oflag = OPOST;
  EXPECT_EQ(outputTranslations(line), "") << "OPOST alone changes nothing";
  line.c_oflag = OPOST | ONLCR | OCRNL;
  EXPECT_EQ(outputTranslations(line), "opost onlcr ocrnl");
  line.c_oflag = ONLCR;
  EXPECT_EQ(outputTranslations(line), "") << "without OPOST nothing is translated";
}

// --- command line ---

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
      {{}, false, SourceMode::None, ""},
      {{"--pty", "/tmp/a", "/dev/ttyS0"}, false, SourceMode::None, ""},
      {{"--pty"}, false, SourceMode::None, ""},
      {{"--pty", "/tmp/a", "--baud", "9600"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--baud", "12345"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--frames", "0"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--timeout", "-1"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--gap", "x"}, false, SourceMode::None, ""},
      {{"/dev/ttyS0", "--verbose"}, false, SourceMode::None, ""},
  };
  for (const Case& c : cases) {
    // The first entry is the program name, which the parser must skip. The array has no closing
    // null pointer, so the parser has to stop at the count it is given.
    std::vector<const char*> argv = {"wavedesk-vgen"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options options;
    std::string error;
    const bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(ok, c.ok) << shown << error;
    // In rows that expect a refusal the mode and source columns are fillers, so they are compared
    // only when parsing succeeded as expected.
    if (ok && c.ok) {
      EXPECT_EQ(options.mode, c.mode) << shown;
      EXPECT_EQ(options.source, c.source) << shown;
    }
    if (!ok) {
      EXPECT_FALSE(error.empty()) << shown;
    }
  }
}

// The zeros mean "not asked for": without --frames the program runs until its stream ends or it is
// stopped, and 0 is not a rate that --baud could have supplied. The gap is in milliseconds.
TEST(VgenOptions, Defaults) {
  const char* argv[] = {"wavedesk-vgen", "--pty", "/tmp/link"};
  Options options;
  std::string error;
  ASSERT_TRUE(parseOptions(3, argv, &options, &error));
  EXPECT_EQ(options.ini, "./wavedesk.ini");
  EXPECT_TRUE(options.resync);
  EXPECT_EQ(options.gapMillis, 200);
  EXPECT_EQ(options.maxFrames, 0);
  EXPECT_EQ(options.baud, 0);
}

// --- the built program ---

double nowSeconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Splits the time into whole seconds and nanoseconds, so 0.4 becomes 0 s and 400000000 ns. The
// argument must not be negative, and a signal handled meanwhile ends the sleep early because the
// rest is not resumed.
void sleepSeconds(double seconds) {
  struct timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&t, nullptr);
}

// A file that cannot be opened reads as an empty string, so a missing output file shows up as a
// mismatch in the caller's comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// lstat looks at the link itself. With stat, a link left behind after its pty had gone would count
// as absent, and the checks that the program removes its link would pass wrongly.
bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// wavedesk-vgen running as a child, its standard output on a pipe.
class Generator {
 public:
  // If the pipe or the spawn fails, pid_ stays or becomes -1 and started() reports it, since a
  // constructor has no result to return.
  explicit Generator(const std::vector<std::string>& args) {
    int pipeFds[2];
    // Close-on-exec keeps the two original descriptors out of the program; the copy that dup2
    // makes as standard output does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    std::string program = WAVEDESK_VGEN_PATH;
    argv.push_back(&program[0]);
    // argv holds pointers into these strings, so the copies are complete before the first pointer
    // is taken and stay alive until posix_spawn returns.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end: while it is open, read() would not report the end of
    // output after the child exits.
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  // Covers tests that leave early through an ASSERT: the child is killed and reaped, so it does
  // not outlive the test. After finish() pid_ is -1 and only the pipe is closed.
  ~Generator() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line of output, or "<none>" when none comes within `seconds`.
  std::string nextLine(double seconds = 5) {
    // One deadline covers the whole call, so output that trickles in without a newline cannot
    // extend the wait.
    const double giveUp = nowSeconds() + seconds;
    for (;;) {
      // The buffer is searched before the clock is checked, because one read may bring several
      // lines; those already here are returned even when no time is left.
      const std::size_t end = buffered_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const double left = giveUp - nowSeconds();
      struct pollfd pfd{out_, POLLIN, 0};
      // The cast drops fractions, so 0.4 ms would become a poll of 0 ms and the loop would spin;
      // adding 1 rounds the wait up. A failed poll is treated like a timeout.
      if (left <= 0 || poll(&pfd, 1, static_cast<int>(left * 1000) + 1) <= 0) return "<none>";
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      // End of output or a read error. Text without a final newline stays in buffered_ and is not
      // returned as a line.
      if (n <= 0) return "<none>";
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Every remaining line, then the exit status; `cpuSeconds` gets the CPU
  // time the program used. A program that has not ended within ten seconds
  // is killed, so that a fault shows as a failure rather than a hang.
  Lines finish(int* status, double* cpuSeconds = nullptr) {
    Lines rest;
    const double giveUp = nowSeconds() + 10;
    int raw = 0;
    struct rusage usage {};
    for (;;) {
      // Draining and waiting take turns because a child blocked on a full pipe could not exit. The
      // limit of 1000 lines stops a program that prints endlessly.
      for (std::string line; rest.size() < 1000 && (line = nextLine(0.05)) != "<none>";) rest.push_back(line);
      // wait4 rather than waitpid, as it also returns the resource usage of this one child.
      if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) break;
      if (nowSeconds() > giveUp || rest.size() >= 1000) {
        kill(pid_, SIGKILL);
        wait4(pid_, &raw, 0, &usage);
        break;
      }
    }
    // The program may have printed between the last drain and its exit; those lines are still in
    // the pipe.
    for (std::string line; rest.size() < 1000 && (line = nextLine(0.05)) != "<none>";) rest.push_back(line);
    // The child has been reaped and its number may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (cpuSeconds != nullptr)
      *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return rest;
  }

 private:
  // -1 means not started or already reaped; out_ uses the same mark for no pipe.
  pid_t pid_ = -1;
  int out_ = -1;
  // Bytes read from the pipe beyond the last line handed out, kept for the next call.
  std::string buffered_;
};

class VgenProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vgen-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  // What the panel does: open the port, set the line, write byte by byte, close.
  static void panelSends(const std::string& link, speed_t speed, tcflag_t sizeParityStop, const Bytes& bytes) {
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << link << ": " << std::strerror(errno);
    struct termios line;
    ASSERT_EQ(tcgetattr(fd, &line), 0);
    line.c_cflag = (line.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB)) | sizeParityStop;
    cfsetspeed(&line, speed);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &line), 0);
    for (uint8_t b : bytes) ASSERT_EQ(write(fd, &b, 1), 1);
    // Waits until the written bytes have been passed on before the close hangs up this side.
    tcdrain(fd);
    close(fd);
  }

  std::string dir_;
};

TEST_F(VgenProgramTest, ReplaysARecordedStreamAndLeavesTheIniAlone) {
  const std::string ini = "; generator\r\nAccumLen=24\r\n";
  writeFile(path("gen.ini"), ini);
  // The length is given because the data contains zero bytes; without it the string would end
  // after 03 C5 20. The 13 bytes are two whole frames and three bytes of a third.
  writeFile(path("rec.bin"), std::string("\x03\xC5\x20\x00\x00\x07\x9C\xC4\x20\x00\x05\x89\x41", 13));

  Generator gen({"--replay", path("rec.bin"), "--ini", path("gen.ini"), "--out", path("out.txt")});
  ASSERT_TRUE(gen.started());
  int status = -1;
  const Lines lines = gen.finish(&status);
  const Lines expected = {
      "settings ini=" + path("gen.ini") + " found=yes GenFreq=20000000 Cycle=10 AccumLen=24 step=0.11920928955078125 Hz",
      "replaying " + path("rec.bin"),
      "frame ch=1 word=8389 bytes=03 C5 20 00 00 freq=1000.046730 Hz",
      "frame ch=? cmd=07 word=2147484 bytes=07 9C C4 20 00",
      "partial frame: 3 bytes 05 89 41",
      "end frames=2 reason=end-of-stream",
  };
  // The count of 2 in the end line includes the frame with the unknown command, but not the
  // partial one.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, expected);
  std::string copied;
  for (const std::string& l : expected) copied += l + "\n";
  // Read only after finish(), when the program has exited and its copy of the output is complete.
  EXPECT_EQ(readFile(path("out.txt")), copied);
  EXPECT_EQ(readFile(path("gen.ini")), ini) << "a rewrite by the store would have tidied AccumLen=24";
}

TEST_F(VgenProgramTest, StopsAfterTheFramesAsked) {
  writeFile(path("rec.bin"), std::string("\x03\x9C\xC4\x20\x00\x05\x37\x89\x41\x00\x03\x9C", 12));
  Generator gen({"--replay", path("rec.bin"), "--ini", path("none.ini"), "--frames", "1"});
  int status = -1;
  const Lines lines = gen.finish(&status);
  // An ASSERT, since the lines are indexed below and a shorter list would be read past its end.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "settings ini=" + path("none.ini") +
                          " found=no GenFreq=20000000 Cycle=10 AccumLen=32 step=0.00046566128730773926 Hz");
  EXPECT_EQ(lines[2], "frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=1000.000164 Hz");
  EXPECT_EQ(lines[3], "end frames=1 reason=frames") << "bytes after the last frame wanted are not decoded";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(path("none.ini"))) << "a missing settings file is not created";
}

TEST_F(VgenProgramTest, RejectsABadCommandLine) {
  // No source is named, so the program exits with status 2. Only standard output is captured; a
  // message on standard error would not appear in these lines.
  Generator gen({"--frames", "2"});
  int status = -1;
  EXPECT_EQ(gen.finish(&status), Lines{});
  EXPECT_EQ(status, 2);
}

TEST_F(VgenProgramTest, PtyServesAPanelThatOpensAndClosesItsSideAgain) {
  const std::string link = path("com1");
  Generator gen({"--pty", link, "--ini", path("none.ini"), "--gap", "100", "--frames", "3", "--timeout", "20"});
  ASSERT_TRUE(gen.started());
  gen.nextLine();  // settings
  const std::string listening = gen.nextLine();
  // The pts number differs from run to run, so only the start of the line is compared. Having this
  // line also means that the link can be opened by panelSends.
  ASSERT_EQ(listening.rfind("listening on " + link + " (/dev/pts/", 0), 0u) << listening;
  EXPECT_EQ(gen.nextLine(), "line speed=38400 data=8 parity=none stop=1") << "a fresh pty";

  // First session: other line settings and a frame cut short; the idle gap
  // reports it and the generator waits for a fresh frame. (A Linux pty keeps
  // the speed and the stop bits but always says 8 data bits, no parity.)
  panelSends(link, B4800, CS7 | PARENB | PARODD | CSTOPB, {0x03, 0x9C});
  EXPECT_EQ(gen.nextLine(), "line speed=4800 data=8 parity=none stop=2");
  EXPECT_EQ(gen.nextLine(), "partial frame: 2 bytes 03 9C (idle gap, next byte starts a frame)");

  sleepSeconds(1.0);  // no panel attached: the program must idle, not spin

  // Second session: the panel's own settings and three frames; 0A and 0D
  // must pass unchanged, which needs the raw panel side.
  panelSends(link, B9600, CS8,
             {0x05, 0x37, 0x89, 0x41, 0x00, 0x03, 0x0A, 0x0D, 0x00, 0x00, 0x03, 0x9C, 0xC4, 0x20, 0x00});
  EXPECT_EQ(gen.nextLine(), "line speed=9600 data=8 parity=none stop=1");
  EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4294967 bytes=05 37 89 41 00 freq=1999.999862 Hz");
  // The word is 0x0D0A, or 3338. If the panel side translated newlines, 0A would be sent as 0D 0A,
  // and the extra byte would change this frame and push the next one out of step.
  EXPECT_EQ(gen.nextLine(), "frame ch=1 word=3338 bytes=03 0A 0D 00 00 freq=1.554377 Hz");
  EXPECT_EQ(gen.nextLine(), "frame ch=1 word=2147484 bytes=03 9C C4 20 00 freq=1000.000164 Hz");

  int status = -1;
  double cpu = 0;
  EXPECT_EQ(gen.finish(&status, &cpu), Lines{"end frames=3 reason=frames"});
  EXPECT_EQ(status, 0);
  // On Linux a pty master reports a hangup continuously while its other side is closed, so a loop
  // that merely polls again would burn most of the one-second pause and exceed this limit.
  EXPECT_LT(cpu, 0.5) << "CPU seconds over a run of about two seconds";
  EXPECT_FALSE(exists(link)) << "the link is removed at exit";
}

TEST_F(VgenProgramTest, StopSignalReportsTheUnfinishedFrame) {
  const std::string link = path("com1");
  Generator gen({"--pty", link, "--ini", path("none.ini"), "--no-resync"});
  ASSERT_TRUE(gen.started());
  // Skips the settings, listening and first line reports, so that the next line read is the one
  // caused by panelSends.
  gen.nextLine();
  gen.nextLine();
  gen.nextLine();
  panelSends(link, B9600, CS8, {0x05});
  EXPECT_EQ(gen.nextLine(), "line speed=9600 data=8 parity=none stop=1");
  sleepSeconds(0.4);  // longer than the default gap, which --no-resync switches off
  kill(gen.pid(), SIGTERM);
  int status = -1;
  // With resync on, the partial frame would have been reported during the sleep, with the idle gap
  // as its reason. Status 0 shows that SIGTERM is handled: death by the signal would give 128 + 15
  // = 143.
  EXPECT_EQ(gen.finish(&status), (Lines{"partial frame: 1 byte 05", "end frames=0 reason=signal"}));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(link));
}

TEST_F(VgenProgramTest, ReadsAnExistingDeviceUntilItGoesAway) {
  // The far end of a pty pair stands for a serial adapter; closing our end
  // is the device going away.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // the program must not hold it too
  ASSERT_GE(master, 0);
  // The far side can be opened only after grantpt and unlockpt, so both come before the program is
  // given its name.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a static buffer that a later call may overwrite, hence the copy into a string.
  const std::string device = ptsname(master);

  Generator gen({device, "--baud", "19200", "--no-resync", "--ini", path("none.ini")});
  ASSERT_TRUE(gen.started());
  gen.nextLine();
  EXPECT_EQ(gen.nextLine(), "listening on " + device);
  EXPECT_EQ(gen.nextLine(), "line speed=19200 data=8 parity=none stop=1") << "--baud sets the line";
  // One whole frame and the first byte of another, so that closing the device leaves something
  // unfinished to report.
  const uint8_t frame[] = {0x05, 0x64, 0x3B, 0xDF, 0xFF, 0x03};
  ASSERT_EQ(write(master, frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
  EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4292819812 bytes=05 64 3B DF FF freq=1998999.999836 Hz");
  // Gives the program time to take the trailing 03 before the hangup. With resync on, this pause
  // would come close to the default gap of 200 ms and could change the partial line.
  sleepSeconds(0.2);
  close(master);
  int status = -1;
  EXPECT_EQ(gen.finish(&status), (Lines{"partial frame: 1 byte 03", "end frames=1 reason=end-of-stream"}));
  EXPECT_EQ(status, 0);
}

}  // namespace
