#pragma once
// The generator as the server drives its sweeps, with a fake clock and a
// fake line: every frame asked for is kept with the time it was asked for,
// the first one not ended is the one on the line (never taken back), and
// the line ends frames when the test says (at once, on a fast line). The
// default settings: a step of 2e6 / 2^32 Hz, 9600 baud, CurFreq1 = 1000,
// CurFreq2 = 2000.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tools/dialects/served_dialects.h"

struct AskedFrame {
  uint64_t ticket;
  int channel;
  int64_t word;
  uint64_t at;  // microseconds on the fake clock
  bool step;    // put in line as a sweep's step
};

class SweepBench {
 public:
  SweepBench();
  SweepBench(const SweepBench&) = delete;
  SweepBench& operator=(const SweepBench&) = delete;

  // Runs a message from `who` (default: `client`); on a fast line its frames
  // end whole at once. Gives its answers.
  std::string run(const std::string& message, ScpiClient* who = nullptr);
  // The error codes queued for `who`, oldest first, and emptied; with their
  // texts as SYSTem:ERRor? answers them.
  std::vector<int> errors(ScpiClient* who = nullptr);
  std::vector<std::string> errorTexts(ScpiClient* who = nullptr);

  // Moves the clock on to `until`, stepping the runs at each of their
  // deadlines on the way as the server's loop does.
  void runUntil(uint64_t until);
  // Ends the frames not yet ended, oldest first: all of them, or the first.
  void endFrames(bool whole);
  void endFirstFrame(bool whole);

  // The frames asked for: all, or the steps of a channel.
  std::vector<AskedFrame> steps(int channel) const;
  int64_t wordOf(double hz) const;
  // What FREQuency? answers for a channel that was sent `hz`.
  std::string answerOf(double hz) const;

  Generator generator{};
  ScpiClient client{};  // id 7
  ScpiClient other{};   // id 8
  uint64_t clock = 1000000;
  bool fastLine = true;
  std::vector<AskedFrame> asked;
  std::deque<AskedFrame> pending;  // not yet ended; the first is on the line
  std::vector<uint64_t> withdrawn;
  std::vector<std::string> said;
  bool awaited = false;

 private:
  uint64_t ask(int channel, int64_t word, bool step);
  uint64_t nextTicket_ = 1;
};
