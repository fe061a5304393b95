#pragma once
// The scope as the sweep uses it: numbers read through the family's command
// texts, scales set and read back, and the settings the sweep found, kept to
// be put back at its end.
#include <string>

#include "tools/scope/scope_family.h"
#include "tools/scope/scope_link.h"

// A measurement: a number, or the scope's "no valid measurement" (never a
// number then).
struct Reading {
  bool valid = false;
  double value = 0;
};

struct ScopeSession {
  ScopeLink* link;
  const ScopeFamily* family;
  int in;   // the channel on the circuit's input
  int out;  // and the one on its output
  std::string error;  // what failed, with the command it failed on
  bool linkLost = false;  // the link itself failed (no answer, closed): nothing more goes over it
};

// The scope's timebase and the two channels' scales as the sweep found them.
struct ScopeSetup {
  double timebase = 0;
  double inScale = 0;
  double outScale = 0;
};

// Sends `command` and reads the answer as a number or the family's invalid
// marker. False (with `error`) when the link fails or the answer is neither.
bool queryReading(ScopeSession* session, const std::string& command, Reading* reading);

// Reads a setting (a scale, the timebase), which must be a number.
bool querySetting(ScopeSession* session, const std::string& command, double* value);

// Sends a command that sets something.
bool sendSetting(ScopeSession* session, const std::string& command);

// A channel's volts per division: read, and set (then read back, as the
// scope may have taken a neighbouring value).
bool readScale(ScopeSession* session, int channel, double* voltsPerDiv);
bool setScale(ScopeSession* session, int channel, double voltsPerDiv, double* taken);

bool saveScopeSetup(ScopeSession* session, ScopeSetup* setup);
// Puts the timebase and both scales back; tries all three even when one fails.
bool restoreScopeSetup(ScopeSession* session, const ScopeSetup& setup);
