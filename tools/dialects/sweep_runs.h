#pragma once
// The channels' sweeps and lists as they run (SCPI-99's trigger model, cut
// to what a one-way line allows): a run is initiated, waits for its trigger
// or starts at once, and sends one frame per point on absolute deadlines
// (the pass's start + each point's offset, so that a late step never delays
// the ones after it). A pass ends once its last point's dwell has passed and
// its last frame has ended; a continuous run starts the next pass where the
// last one's time ended. The server steps the runs on its event loop
// (stepRuns, nextRunDeadline); the commands start and stop them.
#include <cstdint>
#include <string>

#include "tools/dialects/generator.h"

// INITiate (continuous false) or INITiate:CONTinuous ON for the channel, by
// client `starter`: the pass planned and checked whole (planPass), then
// armed for its trigger (TRIGger:SOURce BUS) or started now, its first step
// sent at once. An armed or running run gives kScpiInitIgnored, and takes
// CONTinuous ON; a channel that is off, kScpiSettingsConflict. `detail`
// says why for each error.
ScpiError initiateRun(Generator* generator, int channel, bool continuous, uint32_t starter,
                      std::string* detail);

// INITiate:CONTinuous OFF: the pass under way (or armed) is the run's last.
void endRunAfterPass(Generator* generator, int channel);

// A trigger: *TRG (channel 0) starts every run armed with TRIGger:SOURce
// BUS; TRIGger#[:IMMediate] the channel's, whatever its source.
// kScpiTriggerIgnored when no run was waiting.
ScpiError triggerRuns(Generator* generator, int channel);

// Stops the channel's run (ABORt; a command that changes its frequency;
// *RST; *RCL): the steps not yet written are taken back, the one on the
// line ends as it would, and the channel keeps the frequency of the last
// step that went out whole. `why` ends the server's line about it.
void stopRun(Generator* generator, int channel, const std::string& why);
void stopAllRuns(Generator* generator, const std::string& why);

// Sends the steps that are due, ends the passes whose time is up (starting a
// continuous run's next pass), and stops a run one of whose steps failed.
void stepRuns(Generator* generator);

// When stepRuns next has something to do, on the generator's clock; false
// when it waits for nothing but frames ending (or nothing runs).
bool nextRunDeadline(const Generator& generator, uint64_t* dueMicros);

// Whether a run started without CONTinuous is yet to end: *OPC? and *WAI
// wait for it.
bool runsPending(const Generator& generator);

// The operation status condition: kOperationSweeping while a pass runs,
// kOperationWaitingForTrigger while a run waits for its trigger.
uint16_t runsCondition(const Generator& generator);
