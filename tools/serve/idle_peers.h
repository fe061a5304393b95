#pragma once
// Who gives up a place when a newcomer finds every one taken: a connection
// slot, or a VXI-11 link. A peer is idle when nothing has come from it for
// the idle time and it has no answer waiting to go out, or when a line or an
// RPC record it began has not ended within the piece time (a peer that
// trickles one byte at a time is as good as silent). The one idle longest
// is closed (or its link taken back) to serve the newcomer; with none idle,
// the newcomer is refused.
#include <cstdint>
#include <string>

struct IdleRule {
  int64_t idleMs;   // silence that makes a peer idle
  int64_t pieceMs;  // how long a line or record may take to arrive whole
};
constexpr IdleRule kDefaultIdleRule{60 * 1000, 5 * 1000};

// The environment variables that set the two times in milliseconds, for
// tests that cannot wait a minute (wavedesk-send --help names them).
inline constexpr char kIdleVariable[] = "WAVEDESK_SERVE_IDLE_MS";
inline constexpr char kPieceVariable[] = "WAVEDESK_SERVE_PIECE_MS";

// The rule with the variables' values (empty: the default) in place. False
// with a one-line `error` for a value that is no whole number of
// milliseconds from 1 to a day.
bool readIdleRule(const std::string& idleText, const std::string& pieceText, IdleRule* rule, std::string* error);

struct PeerActivity {
  int64_t lastHeardMs;     // its last bytes (at first, when it came)
  int64_t pieceStartedMs;  // when the unfinished line or record began; -1: none unfinished
};

PeerActivity freshPeerActivity(int64_t nowMs);

// Bytes came: `ended` when a line or record ended in them, `unfinished` when
// one is left unfinished after them.
void notePeerBytes(PeerActivity* activity, int64_t nowMs, bool ended, bool unfinished);

enum class Idleness { Busy, Silent, Trickling };

Idleness idlenessOf(const PeerActivity& activity, bool answerPending, int64_t nowMs, const IdleRule& rule);

// Since when an idle peer counts as idle: its last bytes when silent, the
// start of its unfinished piece when trickling. The smallest goes first.
int64_t idleSinceMs(const PeerActivity& activity, Idleness idleness);

// What the server says of the peer it closed for a newcomer.
const char* givenUpReason(Idleness idleness);
