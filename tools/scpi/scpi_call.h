#pragma once
// What a command's handler is given: the message unit, the number its
// header's numbered node carried, the client's queue and registers, and the
// device behind the commands; and the checks every handler shares.
#include <cstdint>
#include <string>

#include "tools/scpi/scpi_number.h"
#include "tools/scpi/scpi_program.h"
#include "tools/scpi/scpi_status.h"

// The device as the IEEE 488.2 required commands see it, as plain
// functions over its own context.
struct ScpiDevice {
  void (*reset)(void* context);               // *RST: the device's reset state
  bool (*selfTest)(void* context);            // *TST?: true when it passes
  std::string (*identity)(void* context);     // *IDN?: "maker,model,serial,version"
  void (*completeOperations)(void* context);  // *OPC, *OPC?, *WAI: returns once all asked for is done
  uint16_t (*operationCondition)(void* context);  // STATus:OPERation:CONDition?; nullptr: 0
  // Brings the client up to date with what the device owes it (errors,
  // events): before each of its messages runs or goes on, and before *CLS,
  // *STB? and the event registers are read; nullptr: nothing is owed.
  void (*catchUp)(void* context, ScpiClient* client);
  void* context;
};

struct ScpiTables;

struct ScpiCall {
  const ScpiUnit* unit;
  int suffix;                // of the header's numbered node; 1 when it is left out
  ScpiClient* client;
  const ScpiDevice* device;  // its context is what a table's handlers work on
  const ScpiTables* tables;  // the engine's, for the list of its headers
  bool answerWaiting;        // an answer of an earlier message is still unread
  std::string answers;       // this message's answers so far, joined by ";"
  bool answeredBefore;       // answers of the message went out before these (it was held and went on)
  std::string errorDetail;   // what a handler adds to the text of the error it returns
};

// Runs the unit's command or query; kScpiNoError when done, else the error,
// with call->errorDetail when the handler has more to say.
using ScpiHandler = ScpiError (*)(ScpiCall* call);

// Adds an answer to the message's answers.
void answerScpi(ScpiCall* call, const std::string& text);

// The unit's parameters: none, or exactly one.
ScpiError scpiNoParams(const ScpiUnit& unit);
ScpiError scpiOneParam(const ScpiUnit& unit);

// The error of a parameter that is no number the command takes.
ScpiError scpiNumberError(ScpiNumberKind kind);

// Returns `error` with `detail` for its text.
ScpiError scpiErrorSaying(ScpiCall* call, ScpiError error, const std::string& detail);

// A standard header of a function the device lacks: refused as missing
// hardware, never taken as done.
ScpiError refuseMissingHardware(ScpiCall* call);
