// The baseline of serve's round trips: the same frames put on the line by the
// server's own hand on the line (generator_line's paced line: the panel's
// write, and the drain looked at until the frame has left), one after
// another, with no network and no SCPI.
//   frame_loop DEVICE FRAMES       prints "FRAMES frames in SECONDS s"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/app_state.h"
#include "link/frequency_range.h"
#include "link/serial_link.h"
#include "link/tuning_word.h"
#include "tools/serve/generator_line.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_loop DEVICE FRAMES\n");
    return 2;
  }
  const long frames = std::atol(argv[2]);
  appState.BaudRate = 9600;  // a pty sends at any speed; the drain bound is what this sets
  const double step = computeFreqStep(20000000, 10, 32);
  if (!openSerialLinkAt(argv[1])) {
    std::fprintf(stderr, "frame_loop: cannot open %s\n", argv[1]);
    return 1;
  }
  ServedLine served{};
  Generator generator{};
  generatorOnLine(&served, &generator);
  std::vector<LineFrameEnd> ended;
  const auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < frames; ++k) {
    const int64_t word = computeTuningWordHz(1000.0 + static_cast<double>(k % 1000), step);
    const uint64_t ticket = askLineFrame(&served.line, 1, word);
    while (served.line.lastEnded < ticket) stepPacedLine(&served.line, &ended);
    ended.clear();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  closeSerialLink();
  std::printf("%ld frames in %.6f s\n", frames, seconds);
  return 0;
}
