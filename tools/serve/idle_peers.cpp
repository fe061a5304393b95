/*
 * Judges from two timestamps per peer how long it has been idle. notePeerBytes moves the stamps,
 * idlenessOf weighs them against the rule, and its verdict tells idleSinceMs which stamp to rank
 * by. No clock is read here, so every nowMs must come from the same one.
 */
#include "tools/serve/idle_peers.h"

namespace {

constexpr int64_t kMostRuleMs = 24 * 3600 * 1000;

bool readMs(const std::string& text, const char* name, int64_t* value, std::string* error) {
  if (text.empty()) return true;
  int64_t ms = 0;
  // Nine digits cover the day's 86400000 and keep ms far from overflow, however long the text.
  bool digits = text.size() <= 9;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (digits) ms = ms * 10 + (c - '0');
  }
  if (!digits || ms < 1 || ms > kMostRuleMs) {
    *error = std::string(name) + "='" + text + "' is no whole number of milliseconds from 1 to " +
             std::to_string(kMostRuleMs);
    return false;
  }
  *value = ms;
  return true;
}

}  // namespace

bool readIdleRule(const std::string& idleText, const std::string& pieceText, IdleRule* rule, std::string* error) {
  return readMs(idleText, kIdleVariable, &rule->idleMs, error) &&
         readMs(pieceText, kPieceVariable, &rule->pieceMs, error);
}

PeerActivity freshPeerActivity(int64_t nowMs) { return PeerActivity{nowMs, -1}; }

// More bytes of the same piece leave its start alone: with pieceMs 5000, a line begun at 1000 and
// fed at 5900 is still Trickling at 6000.
void notePeerBytes(PeerActivity* activity, int64_t nowMs, bool ended, bool unfinished) {
  activity->lastHeardMs = nowMs;
  if (!unfinished) {
    activity->pieceStartedMs = -1;
  } else if (ended || activity->pieceStartedMs < 0) {
    activity->pieceStartedMs = nowMs;  // a new piece began in these bytes
  }
}

Idleness idlenessOf(const PeerActivity& activity, bool answerPending, int64_t nowMs, const IdleRule& rule) {
  // Tested before silence and whatever answerPending says, since a pending answer excuses only
  // silence.
  if (activity.pieceStartedMs >= 0 && nowMs - activity.pieceStartedMs >= rule.pieceMs) return Idleness::Trickling;
  if (!answerPending && nowMs - activity.lastHeardMs >= rule.idleMs) return Idleness::Silent;
  return Idleness::Busy;
}

int64_t idleSinceMs(const PeerActivity& activity, Idleness idleness) {
  return idleness == Idleness::Trickling ? activity.pieceStartedMs : activity.lastHeardMs;
}

const char* givenUpReason(Idleness idleness) {
  if (idleness == Idleness::Trickling)
    return "a line or RPC record left unfinished the longest, its place given to a newcomer";
  return "idle the longest, its place given to a newcomer";
}
