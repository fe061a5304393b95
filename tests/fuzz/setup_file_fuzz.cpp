// The set-up file of *SAV and *RCL on arbitrary bytes. Checks what must hold
// whatever a file holds: a file that is read holds only values its settings
// take (2 to 65535 points, lists of 1 to 1000 values, dwells and times above
// 0 up to a day, frequencies finite and not below 0, waveforms 1 to 4), and
// its text as *SAV writes it reads back as the same set-ups, to the bit and
// the byte; one that is refused says why.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/dialects/setup_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "setup file: %s\n", what);
  std::abort();
}

bool positiveTime(double seconds) { return seconds > 0 && seconds <= kLongestSweepSeconds; }

void checkBounds(const SavedChannel& c) {
  const SweepSetup& s = c.setup;
  if (!(c.freq >= 0 && std::isfinite(c.freq)) || c.shape < 1 || c.shape > 4) fail("a channel value out of bounds");
  if (!std::isfinite(s.start) || !std::isfinite(s.stop)) fail("a sweep end that is not finite");
  if (s.points < kFewestSweepPoints || s.points > kMostSweepPoints || !positiveTime(s.time)) fail("a sweep out of bounds");
  if (s.listFrequencies.empty() || s.listFrequencies.size() > kMostListPoints || s.listDwells.empty() ||
      s.listDwells.size() > kMostListPoints)
    fail("a list of no values or too many");
  for (double hz : s.listFrequencies) {
    if (!(hz >= 0 && std::isfinite(hz))) fail("a list frequency out of bounds");
  }
  for (double dwell : s.listDwells) {
    if (!positiveTime(dwell)) fail("a list dwell out of bounds");
  }
}

bool same(const SavedSetups& a, const SavedSetups& b) {
  for (int slot = 0; slot < kSetupSlots; ++slot) {
    if (a.used[slot] != b.used[slot]) return false;
    for (int c = 0; a.used[slot] && c < 2; ++c) {
      const SavedChannel& x = a.channels[slot][c];
      const SavedChannel& y = b.channels[slot][c];
      const SweepSetup& s = x.setup;
      const SweepSetup& t = y.setup;
      if (x.on != y.on || x.freq != y.freq || x.shape != y.shape || s.mode != t.mode || s.start != t.start ||
          s.stop != t.stop || s.points != t.points || s.logarithmic != t.logarithmic || s.time != t.time ||
          s.down != t.down || s.trigger != t.trigger || s.listFrequencies != t.listFrequencies ||
          s.listDwells != t.listDwells)
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SavedSetups read{};
  std::string error;
  if (!readSetupFileText(text, &read, &error)) {
    if (error.empty()) fail("a refusal without a reason");
    return 0;
  }
  for (int slot = 0; slot < kSetupSlots; ++slot) {
    for (int c = 0; read.used[slot] && c < 2; ++c) checkBounds(read.channels[slot][c]);
  }
  const std::string written = setupFileText(read);
  SavedSetups again{};
  if (!readSetupFileText(written, &again, &error)) fail("what *SAV writes is refused");
  if (!same(read, again)) fail("what *SAV writes reads back otherwise");
  if (setupFileText(again) != written) fail("the text is not written the same twice");
  return 0;
}
