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

// The errors owed to the client, and the operation events since it last
// looked (none before its first message).
void catchUp(void* context, ScpiClient* client) {
  ScpiInstrument* instrument = instrumentOf(context);
  std::vector<OwedError>& owed = instrument->owed;
  for (std::size_t i = 0; i < owed.size();) {
    if (owed[i].client != client->id) {
      ++i;
      continue;
    }
    reportScpiError(client, owed[i].error, owed[i].detail);
    owed.erase(owed.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (int bit = 0; bit < 16; ++bit) {
    if (client->operationLooked && client->operationSeen[bit] != instrument->operationRises[bit])
      client->operationEvent |= static_cast<uint16_t>(1u << bit);
    client->operationSeen[bit] = instrument->operationRises[bit];
  }
  client->operationLooked = true;
}

}  // namespace

ScpiDevice generatorDevice(ScpiInstrument* instrument) {
  return ScpiDevice{reset, selfTest, identity, completeOperations, operationCondition, catchUp, instrument};
}
