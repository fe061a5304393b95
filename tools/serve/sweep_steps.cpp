/*
 * Tells the loop how many microseconds remain until the generator's next run deadline, then steps
 * its runs each turn.
 */
#include "tools/serve/sweep_steps.h"

#include <climits>
#include <cstdint>

#include "tools/dialects/sweep_runs.h"

namespace {

Generator* generatorOf(void* context) { return static_cast<Generator*>(context); }

// Testing due <= now first keeps the unsigned subtraction from wrapping: due 1500, now 1200 gives
// 300.
long prepare(void* context, std::vector<NetWaitItem>*) {
  const Generator& generator = *generatorOf(context);
  uint64_t due = 0;
  if (!nextRunDeadline(generator, &due)) return -1;
  const uint64_t now = generator.nowMicros(generator.context);
  if (due <= now) return 0;
  return due - now > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(due - now);
}

void step(void* context, const NetWaitItem*, std::size_t) { stepRuns(generatorOf(context)); }

}  // namespace

// Keeps the bare pointer, so the generator must outlive the source.
WaitSource sweepStepsSource(Generator* generator) { return WaitSource{prepare, step, generator}; }
