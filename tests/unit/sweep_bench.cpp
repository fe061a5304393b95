/*
 * Drives a Generator without hardware or real time: its callbacks write into the bench, and the
 * clock moves only when told to. A message passed to run reaches the generator, whose frames come
 * back through ask into two lists, the full record and the queue still to be sent. Ending a frame
 * takes it off that queue and reports its ticket to the generator. With fastLine set this happens
 * after every message and step; otherwise the test ends frames itself.
 */
#include "tests/unit/sweep_bench.h"

#include <algorithm>

#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tools/dialects/sweep_runs.h"

namespace {

SweepBench* benchOf(void* context) { return static_cast<SweepBench*>(context); }

}  // namespace

SweepBench::SweepBench() {
  generator.accumLen = 32;
  // The step is 20000000 / 10 / 2^32, about 0.000466 Hz; the 32 has to agree with accumLen.
  generator.freqStep = computeFreqStep(20000000, 10, 32);
  generator.baudRate = 9600;
  generator.resetFreq[0] = 1000;
  generator.resetFreq[1] = 2000;
  generator.resetShape[0] = 1;
  generator.resetShape[1] = 4;
  generator.portAnswers = [](void*) { return true; };
  generator.queueFrame = [](void* c, int channel, int64_t word) { return benchOf(c)->ask(channel, word, false); };
  generator.queueStepFrame = [](void* c, int channel, int64_t word) { return benchOf(c)->ask(channel, word, true); };
  // Returns false for the frame at the front as well as for an unknown ticket; a withdrawn frame
  // stays in asked.
  generator.withdrawFrame = [](void* c, uint64_t ticket) {
    std::deque<AskedFrame>& pending = benchOf(c)->pending;
    for (std::size_t i = 1; i < pending.size(); ++i) {  // the first is on the line
      if (pending[i].ticket != ticket) continue;
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      benchOf(c)->withdrawn.push_back(ticket);
      return true;
    }
    return false;
  };
  generator.awaitFrames = [](void* c) { benchOf(c)->awaited = true; };
  generator.nowMicros = [](void* c) { return benchOf(c)->clock; };
  generator.say = [](void* c, const std::string& line) { benchOf(c)->said.push_back(line); };
  // The lambdas capture nothing and find the bench through this pointer, so a copied bench would
  // still write into the first one.
  generator.context = this;
  resetGenerator(&generator);
  resetScpiClient(&client);
  resetScpiClient(&other);
  client.id = 7;
  other.id = 8;
}

uint64_t SweepBench::ask(int channel, int64_t word, bool step) {
  const AskedFrame frame{nextTicket_++, channel, word, clock, step};
  asked.push_back(frame);
  pending.push_back(frame);
  return frame.ticket;
}

std::string SweepBench::run(const std::string& message, ScpiClient* who) {
  std::string reply;
  runScpiMessage(&generator, who != nullptr ? who : &client, message, false, &reply);
  if (fastLine) endFrames(true);
  return reply;
}

std::vector<int> SweepBench::errors(ScpiClient* who) {
  ScpiClient* c = who != nullptr ? who : &client;
  std::vector<int> codes;
  while (c->errorCount > 0) codes.push_back(takeScpiError(c));
  return codes;
}

std::vector<std::string> SweepBench::errorTexts(ScpiClient* who) {
  ScpiClient* c = who != nullptr ? who : &client;
  std::vector<std::string> texts;
  while (c->errorCount > 0) {
    std::string detail;
    const ScpiError error = takeScpiError(c, &detail);
    texts.push_back(formatScpiError(error, detail));
  }
  return texts;
}

// Visits each deadline in time order and never turns the clock back: from 100 with a deadline at
// 150 and until 200, it steps at 150, then at 200. An overdue deadline is stepped at the present
// clock.
void SweepBench::runUntil(uint64_t until) {
  uint64_t due = 0;
  while (nextRunDeadline(generator, &due) && due <= until) {
    clock = std::max(clock, due);
    stepRuns(&generator);
    if (fastLine) endFrames(true);
  }
  clock = std::max(clock, until);
  stepRuns(&generator);
  if (fastLine) endFrames(true);
}

void SweepBench::endFrames(bool whole) {
  while (!pending.empty()) endFirstFrame(whole);
}

void SweepBench::endFirstFrame(bool whole) {
  if (pending.empty()) return;
  const AskedFrame frame = pending.front();
  // Removed before the generator is told, so that any frame it queues or withdraws in response
  // meets an up-to-date queue.
  pending.pop_front();
  generatorFrameEnded(&generator, frame.ticket, whole);
}

std::vector<AskedFrame> SweepBench::steps(int channel) const {
  std::vector<AskedFrame> found;
  for (const AskedFrame& frame : asked) {
    if (frame.step && frame.channel == channel) found.push_back(frame);
  }
  return found;
}

int64_t SweepBench::wordOf(double hz) const { return computeTuningWordHz(hz, generator.freqStep); }

std::string SweepBench::answerOf(double hz) const { return formatScpiDecimal(generatorOutputFrequency(generator, hz)); }
