#pragma once
// The command sets the generator answers, as the engine that the server's
// transports hold: the one list of tables, in the order they are tried.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/dialects/generator.h"
#include "tools/dialects/generator_device.h"
#include "tools/scpi/scpi_engine.h"

extern const ScpiTables kServedDialects;

// The engine over the served tables, with the generator as its device.
ScpiEngine servedEngine(Generator* generator);

// runScpiMessage over servedEngine(generator).
void runScpiMessage(Generator* generator, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply);

// Whether a client whose headers were found in these tables
// (ScpiClient::tablesSpoken) spoke a command set whose clients open a
// session per command, so that the server announces its sessions quietly.
bool isQuietDialectSession(uint32_t tablesSpoken);
