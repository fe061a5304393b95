/*
 * Carries the scope's queries and settings and sorts their failures. A failed transfer sets
 * `linkLost`, while an answer that makes no sense leaves the link in use, so that settings can
 * still be restored after it. Both leave a message in `session->error` that names the command.
 */
#include "tools/response/scope_session.h"

#include "tools/scope/scope_reading.h"

namespace {

// Returns false so that callers can record the error and give up in one statement.
bool failed(ScopeSession* session, const std::string& command, const std::string& what) {
  session->error = "'" + command + "': " + what;
  return false;
}

std::string command(const ScopeSession& session, const std::string& text, int channel, double value = 0) {
  return scopeCommand(text, channel, session.in, session.out, value);
}

}  // namespace

// True means the scope answered, not that it measured: its "no valid measurement" comes back as
// true with `reading->valid` false.
bool queryReading(ScopeSession* session, const std::string& text, Reading* reading) {
  std::string answer, reason;
  if (!scopeQuery(session->link, text, &answer, &reason)) {
    session->linkLost = true;
    return failed(session, text, reason);
  }
  double value = 0;
  switch (readScopeAnswer(answer, *session->family, &value)) {
    case ScopeAnswer::Number: *reading = Reading{true, value}; return true;
    case ScopeAnswer::Invalid: *reading = Reading{false, 0}; return true;
    case ScopeAnswer::Unreadable: break;
  }
  return failed(session, text, "the answer '" + answer + "' is no number");
}

bool querySetting(ScopeSession* session, const std::string& text, double* value) {
  Reading reading;
  if (!queryReading(session, text, &reading)) return false;
  // An invalid reading is acceptable for a measurement but not for a setting. Zero or less is
  // refused too, since a timebase or scale must be positive.
  if (!reading.valid || reading.value <= 0) return failed(session, text, "the scope gave no setting");
  *value = reading.value;
  return true;
}

bool sendSetting(ScopeSession* session, const std::string& text) {
  std::string reason;
  if (scopeWrite(session->link, text, &reason)) return true;
  session->linkLost = true;
  return failed(session, text, reason);
}

bool readScale(ScopeSession* session, int channel, double* voltsPerDiv) {
  return querySetting(session, command(*session, session->family->scaleQuery, channel), voltsPerDiv);
}

// Reads the scale back after setting it, so `taken` holds the scope's own figure. If the write
// fails, `taken` is left alone.
bool setScale(ScopeSession* session, int channel, double voltsPerDiv, double* taken) {
  return sendSetting(session, command(*session, session->family->scaleSet, channel, voltsPerDiv)) &&
         readScale(session, channel, taken);
}

// Stops at the first failure, which may leave `setup` partly filled; use it only when this returns
// true.
bool saveScopeSetup(ScopeSession* session, ScopeSetup* setup) {
  return querySetting(session, command(*session, session->family->timebaseQuery, 0), &setup->timebase) &&
         readScale(session, session->in, &setup->inScale) && readScale(session, session->out, &setup->outScale);
}

bool restoreScopeSetup(ScopeSession* session, const ScopeSetup& setup) {
  const ScopeFamily& family = *session->family;
  bool ok = sendSetting(session, command(*session, family.timebaseSet, 0, setup.timebase));
  // The send stands before `&& ok`, so it is made even when an earlier one failed, and as much as
  // possible is put back. `session->error` then holds the last failure.
  ok = sendSetting(session, command(*session, family.scaleSet, session->in, setup.inScale)) && ok;
  ok = sendSetting(session, command(*session, family.scaleSet, session->out, setup.outScale)) && ok;
  return ok;
}
