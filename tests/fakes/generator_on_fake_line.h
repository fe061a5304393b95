#pragma once
// The generator as serve serves it, over the fake port: the settings in
// AppState, generatorOnLine's model, the served command sets, and the paced
// line whose frames reach fake.bytesWritten. A message runs as a client's
// runs on the server: held after a unit that asked for the line, going on
// once its frames have ended (with the -240 of its own frame that failed).
// The frames are those that reached the port, decoded. For the tests and the
// fuzz target of the command sets and of VXI-11.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/dialects/generator.h"
#include "tools/scpi/scpi_engine.h"
#include "tools/serve/generator_line.h"

using LineFrames = std::vector<std::pair<int, int64_t>>;  // channel, tuning word

class GeneratorOnFakeLine {
 public:
  // The fake platform reset, AppState with the defaults' line (20 MHz, 10
  // cycles a step, 32 bits, 9600 baud) and CurFreq1 = 1000, CurFreq2 = 2000,
  // Form1 = Form2 = 1, on the fake port; the generator at *RST. reset()
  // makes it all again in place.
  GeneratorOnFakeLine() { reset(); }
  void reset();
  GeneratorOnFakeLine(const GeneratorOnFakeLine&) = delete;
  GeneratorOnFakeLine& operator=(const GeneratorOnFakeLine&) = delete;

  // Runs one message from `client` over `engine` (default: the served one)
  // to its end; gives its answers.
  std::string run(ScpiClient* client, std::string_view message, bool answerWaiting = false);
  std::string run(const ScpiEngine& over, ScpiClient* client, std::string_view message, bool answerWaiting = false);

  // The hold the server gives a client's message (ScpiHold's, for a wait of
  // the caller's), and the server's turns of the line until that wait is
  // over; then the client may go on (lineLetsGoOn done). A wait for the
  // generator's sweeps moves the tools' fake clock (fake_tool_clock.h) on
  // to each of their deadlines; one for a run that waits for a trigger
  // nobody can now give stops that run, where the server would hold the
  // client until another client triggers it.
  static bool holdFor(GeneratorOnFakeLine* line, LineWait* wait);
  void settle(LineWait* wait, ScpiClient* client);

  // One turn of the server's line: stepped, the frames that ended noted;
  // gives the tickets of those that did not go out whole (for a
  // transport's goOn).
  std::vector<uint64_t> turn();

  // The frames that reached the port so far, in order.
  LineFrames frames() const;
  // Frames from here on count from none.
  void forgetFrames();

  // The port's faults: it no longer answers (the driver's queue cannot be
  // read: *TST? fails), or nothing it takes ever leaves the driver (every
  // frame ends as not gone out whole).
  void portStopsAnswering();
  void lineNeverDrains();

  // Called with each frame as its fifth byte reaches the port (nullptr: none).
  void (*onFrame)(void* context, int channel, int64_t word) = nullptr;
  void* onFrameContext = nullptr;

  ServedLine served{};
  Generator generator{};
  ScpiEngine engine{};
  std::vector<std::string> said;      // what the command sets told the user
  std::vector<std::string> troubles;  // the server's lines of frames that failed

 private:
  std::vector<uint64_t> failed_;  // tickets of frames that failed
  std::size_t framesSeen_ = 0;   // bytes of fake.bytesWritten already reported to onFrame
  std::size_t framesFrom_ = 0;   // where frames() begins
};
