/*
 * Plays the server's part for one client message at a time, on a fake port and clock. run() starts
 * the message; whenever a unit is held, settle() turns the line until the wait is over, and the
 * message resumes. turn() steps the paced line, reports the bytes that reached the port as frames
 * and keeps the tickets of failed ones, which settle() passes on to the wait. The platform,
 * AppState and the fixture in use are global, so the latest reset() takes them over.
 */
#include "tests/fakes/generator_on_fake_line.h"

#include <algorithm>
#include <memory>

#include "base/app_state.h"
#include "link/tuning_word.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/fake_tool_clock.h"
#include "tools/dialects/served_dialects.h"
#include "tools/dialects/sweep_runs.h"

namespace {

// The generator's `say` has the line's context, so the one fixture in use
// (the fake port is one too) keeps what it is told here.
GeneratorOnFakeLine* inUse = nullptr;

void keepSaid(void*, const std::string& line) {
  if (inUse != nullptr) inUse->said.push_back(line);
}

struct Held {
  GeneratorOnFakeLine* line;
  LineWait* wait;
};

// Five bytes at the port as the generator reads them: command 3 or 5, the
// word least significant byte first.
LineFrames::value_type frameAt(const uint8_t* b) {
  const uint32_t word = uint32_t{b[1]} | uint32_t{b[2]} << 8 | uint32_t{b[3]} << 16 | uint32_t{b[4]} << 24;
  // Bytes 03 E8 03 00 00 give channel 1, word 1000; a command other than 3 or 5 gives channel 0.
  return {b[0] == 3 ? 1 : b[0] == 5 ? 2 : 0, int64_t{word}};
}

bool holdNow(void* context, std::size_t) {
  const Held* held = static_cast<const Held*>(context);
  return GeneratorOnFakeLine::holdFor(held->line, held->wait);
}

}  // namespace

void GeneratorOnFakeLine::reset() {
  resetFakePlatform();
  resetAppState();
  appState.SerialLink = kFakePort;
  appState.BaudRate = 9600;
  appState.GenFreq = 20000000;
  appState.Cycle = 10;
  appState.AccumLen = 32;
  // Computed from the three settings above, so it has to come after them.
  appState.FreqStep = computeFreqStep(appState.GenFreq, appState.Cycle, appState.AccumLen);
  appState.Channel1.Freq = 1000;
  appState.Channel2.Freq = 2000;
  appState.Channel1.Form = 1;
  appState.Channel2.Form = 1;
  served = ServedLine{};
  generatorOnLine(&served, &generator);
  generator.say = keepSaid;
  engine = servedEngine(&generator);
  said.clear();
  troubles.clear();
  failed_.clear();
  framesSeen_ = framesFrom_ = 0;
  inUse = this;
}

std::string GeneratorOnFakeLine::run(ScpiClient* client, std::string_view message, bool answerWaiting) {
  return run(engine, client, message, answerWaiting);
}

std::string GeneratorOnFakeLine::run(const ScpiEngine& over, ScpiClient* client, std::string_view message,
                                     bool answerWaiting) {
  auto run = std::make_unique<ScpiMessageRun>();
  LineWait wait{};
  Held held{this, &wait};
  const ScpiHold hold{holdNow, &held};
  std::string reply;
  bool done = startScpiMessage(over, client, message, answerWaiting, hold, run.get(), &reply);
  while (!done) {
    settle(&wait, client);
    // Answers gathered from earlier units count as waiting for the units still to run.
    done = resumeScpiMessage(over, client, run.get(), answerWaiting || !reply.empty(), hold, &reply);
  }
  return reply;
}

bool GeneratorOnFakeLine::holdFor(GeneratorOnFakeLine* line, LineWait* wait) {
  return holdForLine(&line->served, wait);
}

void GeneratorOnFakeLine::settle(LineWait* wait, ScpiClient* client) {
  while (!lineWaitOver(served, *wait)) {
    turn();
    // The clock is moved only when the line itself has nothing left to wait for, so its frames
    // come before a sweep's next step.
    if (pacedLineWaitMicros(served.line) >= 0 || lineWaitOver(served, *wait)) continue;  // the line goes on
    uint64_t due = 0;
    if (nextRunDeadline(generator, &due)) {
      // A deadline already past leaves the clock where it is; time never goes back.
      fakeToolClock.nowMicros = std::max(fakeToolClock.nowMicros, due);
      stepRuns(&generator);
    } else if (runsPending(generator)) {
      stopAllRuns(&generator, "no trigger can come");
    }
  }
  // failed_ holds the failures since reset(), including those from turn() calls made outside this
  // wait.
  for (uint64_t ticket : failed_) noteFailedFrame(wait, ticket);
  lineLetsGoOn(served, wait, client);
}

std::vector<uint64_t> GeneratorOnFakeLine::turn() {
  std::vector<uint64_t> failed;
  std::vector<LineFrameEnd> ended;
  stepPacedLine(&served.line, &ended);
  const std::vector<uint8_t>& bytes = fake.bytesWritten;
  // Only whole frames are reported: of 12 new bytes, 10 make two frames and the last 2 stay for a
  // later turn.
  for (; framesSeen_ + 5 <= bytes.size(); framesSeen_ += 5) {
    const LineFrames::value_type frame = frameAt(bytes.data() + framesSeen_);
    if (onFrame != nullptr) onFrame(onFrameContext, frame.first, frame.second);
  }
  for (const LineFrameEnd& end : ended) {
    const std::string trouble = lineFrameEnded(&served, &generator, end);
    if (trouble.empty()) continue;
    troubles.push_back(trouble);
    failed_.push_back(end.frame.ticket);
    failed.push_back(end.frame.ticket);
  }
  return failed;
}

LineFrames GeneratorOnFakeLine::frames() const {
  LineFrames out;
  const std::vector<uint8_t>& bytes = fake.bytesWritten;
  for (std::size_t at = framesFrom_; at + 5 <= bytes.size(); at += 5) out.push_back(frameAt(bytes.data() + at));
  return out;
}

// Moves only the start of frames(); onFrame keeps its own position. Call it between frames, as
// decoding goes by fives from here.
void GeneratorOnFakeLine::forgetFrames() { framesFrom_ = fake.bytesWritten.size(); }

void GeneratorOnFakeLine::portStopsAnswering() { fake.queueForever = -1; }

void GeneratorOnFakeLine::lineNeverDrains() { fake.queueForever = 5; }
