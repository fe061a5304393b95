#include "tools/dialects/served_dialects.h"

#include "tools/dialects/standard_scpi.h"
#include "tools/scpi/required_commands.h"

namespace {

const ScpiTable* const kTables[] = {
    &kStandardScpi,
    &kRequiredCommands,
};

}  // namespace

const ScpiTables kServedDialects = {kTables, sizeof kTables / sizeof kTables[0]};

ScpiEngine servedEngine(ScpiInstrument* instrument) { return ScpiEngine{kServedDialects, generatorDevice(instrument)}; }

void runScpiMessage(ScpiInstrument* instrument, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply) {
  runScpiMessage(servedEngine(instrument), client, message, answerWaiting, reply);
}
