/*
 * Defines the state the fakes share and puts it back to its defaults.
 */
#include "tests/fakes/fake_platform.h"

#include "app/process.h"
#include "tests/fakes/fake_memory.h"

FakePlatform fake;
FakeMemory fakeMemory;

void resetFakePlatform() {
  // Restores the watched flag last, after resetFakeMemory has cleared it.
  NotWatched bookkeeping;
  fake = FakePlatform{};
  resetFakeMemory();
}

void resetFakeMemory() {
  // Blocks still held are subtracted when freed later; from 0 the count would wrap.
  const std::size_t held = fakeMemory.bytesHeld;
  fakeMemory = FakeMemory{};
  fakeMemory.bytesHeld = held;
}

std::vector<std::string> callsStartingWith(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : fake.calls) {
    // An empty prefix matches every call.
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

void exitProcess(int code) {
  fake.calls.push_back("exitProcess " + std::to_string(code));
  throw ProgramExit{code};
}
