/*
 * Binds a Generator to the ScpiDevice callbacks, which get it back as an untyped context pointer.
 * The device stores the pointer itself, so the generator must outlive it.
 */
#include "tools/dialects/generator_device.h"

#include "tools/dialects/sweep_runs.h"

namespace {

Generator* generatorOf(void* context) { return static_cast<Generator*>(context); }

void reset(void* context) {
  // Runs are stopped first, because resetGenerator overwrites their state with blank ones.
  stopAllRuns(generatorOf(context), "*RST");
  resetGenerator(generatorOf(context));
}

bool selfTest(void* context) { return generatorOf(context)->portAnswers(generatorOf(context)->context); }
std::string identity(void* context) { return idnAnswer(generatorOf(context)->identity); }

void completeOperations(void* context) {
  Generator* generator = generatorOf(context);
  if (generator->awaitFrames != nullptr) generator->awaitFrames(generator->context);
}

uint16_t operationCondition(void* context) { return runsCondition(*generatorOf(context)); }

// The errors owed to the client, and the operation events since it last
// looked (none before its first message).
void catchUp(void* context, ScpiClient* client) {
  Generator* generator = generatorOf(context);
  std::vector<OwedError>& owed = generator->owed;
  // The index moves on only past entries that stay; after an erase the next entry has slid into
  // the same place. Errors are thus reported oldest first.
  for (std::size_t i = 0; i < owed.size();) {
    if (owed[i].client != client->id) {
      ++i;
      continue;
    }
    reportScpiError(client, owed[i].error, owed[i].detail);
    owed.erase(owed.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (int bit = 0; bit < 16; ++bit) {
    // Counts are compared, not levels, so a bit that rose and fell between two looks is still
    // latched: seen 3, now 5 sets it once.
    if (client->operationLooked && client->operationSeen[bit] != generator->operationRises[bit])
      client->operationEvent |= static_cast<uint16_t>(1u << bit);
    client->operationSeen[bit] = generator->operationRises[bit];
  }
  client->operationLooked = true;
}

}  // namespace

ScpiDevice generatorDevice(Generator* generator) {
  return ScpiDevice{reset, selfTest, identity, completeOperations, operationCondition, catchUp, generator};
}
