#include "tools/dialects/served_dialects.h"

#include "tools/dialects/saved_setups.h"
#include "tools/dialects/siglent_sdg.h"
#include "tools/dialects/standard_scpi.h"
#include "tools/dialects/sweep_scpi.h"
#include "tools/dialects/trigger_scpi.h"
#include "tools/scpi/required_commands.h"

namespace {

const ScpiTable* const kTables[] = {
    &kStandardScpi,
    &kRequiredCommands,
    &kSavedSetups,
    &kSweepScpi,
    &kTriggerScpi,
    &kSiglentSdg,
};

// The tables whose clients open a session per command (an oscilloscope's
// Bode plot): their sessions are not each announced on the server's output.
const ScpiTable* const kQuietTables[] = {
    &kSiglentSdg,
};

}  // namespace

const ScpiTables kServedDialects = {kTables, sizeof kTables / sizeof kTables[0]};

ScpiEngine servedEngine(Generator* generator) { return ScpiEngine{kServedDialects, generatorDevice(generator)}; }

void runScpiMessage(Generator* generator, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply) {
  runScpiMessage(servedEngine(generator), client, message, answerWaiting, reply);
}

bool isQuietDialectSession(uint32_t tablesSpoken) {
  for (std::size_t t = 0; t < kServedDialects.count; ++t) {
    if ((tablesSpoken >> t & 1u) == 0) continue;
    for (const ScpiTable* quiet : kQuietTables) {
      if (kServedDialects.tables[t] == quiet) return true;
    }
  }
  return false;
}
