#pragma once
// A channel's sweep or list as it runs: its planned pass, where the pass
// stands, and who started it (sweep_runs.h moves it on).
#include <cstddef>
#include <cstdint>
#include <vector>

struct PassPlan {
  bool list;                      // LIST, else SWEep
  std::vector<double> points;     // hertz, in the order they are sent
  std::vector<uint64_t> offsets;  // microseconds from the pass's start: when each point is due, then when the pass ends
};

enum class RunState : uint8_t {
  Idle,
  Armed,    // initiated, waiting for its trigger (TRIGger:SOURce BUS)
  Running,  // a pass under way
};

struct ChannelRun {
  RunState state;
  bool continuous;      // INITiate:CONTinuous ON: pass after pass until stopped
  PassPlan plan;        // made when the run was initiated; every pass of the run follows it
  uint64_t passStart;   // microseconds on the generator's clock: when the pass's first point is due
  std::size_t next;     // the next point to send
  uint32_t starter;     // the client whose INITiate started the run (ScpiClient::id)
  bool lineFailed;      // a step did not go out whole: the next step stops the run
};
