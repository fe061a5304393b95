// The built virtual generator run on recorded streams, on a pty pair it makes
// and on an existing device.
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

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

double nowSeconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void sleepSeconds(double seconds) {
  struct timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&t, nullptr);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// wavedesk-vgen running as a child, its standard output on a pipe.
class Generator {
 public:
  explicit Generator(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    std::string program = WAVEDESK_VGEN_PATH;
    argv.push_back(&program[0]);
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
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
    const double giveUp = nowSeconds() + seconds;
    for (;;) {
      const std::size_t end = buffered_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const double left = giveUp - nowSeconds();
      struct pollfd pfd{out_, POLLIN, 0};
      if (left <= 0 || poll(&pfd, 1, static_cast<int>(left * 1000) + 1) <= 0) return "<none>";
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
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
      for (std::string line; rest.size() < 1000 && (line = nextLine(0.05)) != "<none>";) rest.push_back(line);
      if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) break;
      if (nowSeconds() > giveUp || rest.size() >= 1000) {
        kill(pid_, SIGKILL);
        wait4(pid_, &raw, 0, &usage);
        break;
      }
    }
    for (std::string line; rest.size() < 1000 && (line = nextLine(0.05)) != "<none>";) rest.push_back(line);
    pid_ = -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (cpuSeconds != nullptr)
      *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return rest;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

class VgenProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    tcdrain(fd);
    close(fd);
  }

  std::string dir_;
};

TEST_F(VgenProgramTest, ReplaysARecordedStreamAndLeavesTheIniAlone) {
  const std::string ini = "; generator\r\nAccumLen=24\r\n";
  writeFile(path("gen.ini"), ini);
  writeFile(path("rec.bin"), std::string("\x03\xC5\x20\x00\x00\x07\x9C\xC4\x20\x00\x05\x89\x41", 13));

  Generator gen({"--replay", path("rec.bin"), "-v", "--ini", path("gen.ini"), "--out", path("out.txt")});
  ASSERT_TRUE(gen.started());
  int status = -1;
  const Lines lines = gen.finish(&status);
  const Lines expected = {
      "settings ini=" + path("gen.ini") + " found=yes GenFreq=20000000 Cycle=10 AccumLen=24 step=0.11920928955078125 Hz",
      "replaying " + path("rec.bin"),
      "frame ch=1 word=8389 bytes=03 C5 20 00 00 out=1000.046730 Hz",
      "frame ch=? cmd=07 word=2147484 bytes=07 9C C4 20 00",
      "partial frame: 3 bytes 05 89 41",
      "end frames=2 reason=end-of-stream",
  };
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, expected);
  std::string copied;
  for (const std::string& l : expected) copied += l + "\n";
  EXPECT_EQ(readFile(path("out.txt")), copied);
  EXPECT_EQ(readFile(path("gen.ini")), ini) << "a rewrite by the store would have tidied AccumLen=24";
}

TEST_F(VgenProgramTest, StopsAfterTheFramesAsked) {
  writeFile(path("rec.bin"), std::string("\x03\x9C\xC4\x20\x00\x05\x37\x89\x41\x00\x03\x9C", 12));
  Generator gen({"--replay", path("rec.bin"), "--verbose", "--ini", path("none.ini"), "--frames", "1"});
  int status = -1;
  const Lines lines = gen.finish(&status);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "settings ini=" + path("none.ini") +
                          " found=no GenFreq=20000000 Cycle=10 AccumLen=32 step=0.00046566128730773926 Hz");
  EXPECT_EQ(lines[2], "frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");
  EXPECT_EQ(lines[3], "end frames=1 reason=frames") << "bytes after the last frame wanted are not decoded";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(path("none.ini"))) << "a missing settings file is not created";
}

TEST_F(VgenProgramTest, RejectsABadCommandLine) {
  Generator gen({"--frames", "2"});
  int status = -1;
  EXPECT_EQ(gen.finish(&status), Lines{});
  EXPECT_EQ(status, 2);
}

TEST_F(VgenProgramTest, PtyServesAPanelThatOpensAndClosesItsSideAgain) {
  const std::string link = path("com1");
  Generator gen({"--pty", link, "-v", "--ini", path("none.ini"), "--gap", "100", "--frames", "3", "--timeout", "20"});
  ASSERT_TRUE(gen.started());
  gen.nextLine();  // settings
  const std::string listening = gen.nextLine();
  ASSERT_EQ(listening.rfind("listening on " + link + " (/dev/pts/", 0), 0u) << listening;
  EXPECT_EQ(gen.nextLine(), "line speed=38400 data=8 parity=none stop=1 (the new pty's own, before a program opened it)")
      << "a fresh pty, said to be no setting of the panel's";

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
  EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz");
  EXPECT_EQ(gen.nextLine(), "frame ch=1 word=3338 bytes=03 0A 0D 00 00 out=1.554377 Hz");
  EXPECT_EQ(gen.nextLine(), "frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");

  int status = -1;
  double cpu = 0;
  EXPECT_EQ(gen.finish(&status, &cpu), Lines{"end frames=3 reason=frames"});
  EXPECT_EQ(status, 0);
  EXPECT_LT(cpu, 0.5) << "CPU seconds over a run of about two seconds";
  EXPECT_FALSE(exists(link)) << "the link is removed at exit";
}

// A sender puts the line back as it found it as it closes, right after its
// last frame: that change comes after the frame, not before it. Without -v
// neither the settings nor the new pty's own line are printed.
TEST_F(VgenProgramTest, ALinePutBackAfterTheLastFrameIsReportedAfterIt) {
  const std::string link = path("com1");
  Generator gen({"--pty", link, "--ini", path("none.ini"), "--timeout", "20"});
  ASSERT_TRUE(gen.started());
  ASSERT_EQ(gen.nextLine().rfind("listening on " + link + " (/dev/pts/", 0), 0u);
  for (int run = 0; run < 3; ++run) {
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    struct termios found, line;
    ASSERT_EQ(tcgetattr(fd, &found), 0);
    line = found;
    cfsetspeed(&line, B9600);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &line), 0);
    const uint8_t frames[] = {0x05, 0x37, 0x89, 0x41, 0x00};
    ASSERT_EQ(write(fd, frames, sizeof frames), static_cast<ssize_t>(sizeof frames));
    sleepSeconds(0.05);
    ASSERT_EQ(write(fd, frames, sizeof frames), static_cast<ssize_t>(sizeof frames));
    tcdrain(fd);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &found), 0);
    close(fd);
    EXPECT_EQ(gen.nextLine(), "line speed=9600 data=8 parity=none stop=1") << "run " << run;
    EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz");
    EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz");
    EXPECT_EQ(gen.nextLine(), "line speed=38400 data=8 parity=none stop=1") << "run " << run;
  }
  kill(gen.pid(), SIGTERM);
  int status = -1;
  EXPECT_EQ(gen.finish(&status), Lines{"end frames=6 reason=signal"});
  EXPECT_EQ(status, 0);
}

TEST_F(VgenProgramTest, StopSignalReportsTheUnfinishedFrame) {
  const std::string link = path("com1");
  Generator gen({"--pty", link, "-v", "--ini", path("none.ini"), "--no-resync"});
  ASSERT_TRUE(gen.started());
  gen.nextLine();
  gen.nextLine();
  gen.nextLine();
  panelSends(link, B9600, CS8, {0x05});
  EXPECT_EQ(gen.nextLine(), "line speed=9600 data=8 parity=none stop=1");
  sleepSeconds(0.4);  // longer than the default gap, which --no-resync switches off
  kill(gen.pid(), SIGTERM);
  int status = -1;
  EXPECT_EQ(gen.finish(&status), (Lines{"partial frame: 1 byte 05", "end frames=0 reason=signal"}));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(link));
}

TEST_F(VgenProgramTest, ReadsAnExistingDeviceUntilItGoesAway) {
  // The far end of a pty pair stands for a serial adapter; closing our end
  // is the device going away.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // the program must not hold it too
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);

  Generator gen({device, "--baud", "19200", "--no-resync", "-v", "--ini", path("none.ini")});
  ASSERT_TRUE(gen.started());
  gen.nextLine();
  EXPECT_EQ(gen.nextLine(), "listening on " + device);
  EXPECT_EQ(gen.nextLine(), "line speed=19200 data=8 parity=none stop=1") << "--baud sets the line";
  const uint8_t frame[] = {0x05, 0x64, 0x3B, 0xDF, 0xFF, 0x03};
  ASSERT_EQ(write(master, frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
  EXPECT_EQ(gen.nextLine(), "frame ch=2 word=4292819812 bytes=05 64 3B DF FF out=1998999.999836 Hz");
  sleepSeconds(0.2);
  close(master);
  int status = -1;
  EXPECT_EQ(gen.finish(&status), (Lines{"partial frame: 1 byte 03", "end frames=1 reason=end-of-stream"}));
  EXPECT_EQ(status, 0);
}

}  // namespace
