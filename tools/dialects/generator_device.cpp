#include "tools/dialects/generator_device.h"

#include "tools/dialects/sweep_runs.h"

namespace {

ScpiInstrument* instrumentOf(void* context) { return static_cast<ScpiInstrument*>(context); }

void reset(void* context) {
  stopAllRuns(instrumentOf(context), "*RST");
  resetScpiInstrument(instrumentOf(context));
}

bool selfTest(void* context) { return instrumentOf(context)->portAnswers(instrumentOf(context)->context); }
std::string identity(void*) { return scpiIdentity(); }

void completeOperations(void* context) {
  ScpiInstrument* instrument = instrumentOf(context);
  if (instrument->awaitFrames != nullptr) instrument->awaitFrames(instrument->context);
}

uint16_t operationCondition(void* context) { return runsCondition(*instrumentOf(context)); }

}  // namespace

ScpiDevice generatorDevice(ScpiInstrument* instrument) {
  return ScpiDevice{reset, selfTest, identity, completeOperations, operationCondition, instrument};
}
