#pragma once
// Avahi's event-loop interface (AvahiPoll) over serve's own loop: Avahi's
// client library asks for its file descriptors to be watched and its
// timeouts kept; the loop adds the watches to its one wait and steps them
// after it, with no thread of Avahi's own.
#include <avahi-common/watch.h>

#include <vector>

#include "tools/discovery/dns_sd_adverts.h"

struct AvahiLoopPoll;

AvahiLoopPoll* newAvahiLoopPoll();
const AvahiPoll* avahiPollOf(AvahiLoopPoll* poll);

// The watches that want something, and the microseconds until the earliest
// timeout (-1: none). Watches and timeouts freed since the last step are
// let go here, never inside Avahi's own callbacks.
void avahiLoopWaitItems(AvahiLoopPoll* poll, std::vector<DnsSdWaitItem>* items, long* waitMicros);

// Calls back each watch of the items avahiLoopWaitItems gave that has seen
// its events, then each timeout that is due, once.
void stepAvahiLoop(AvahiLoopPoll* poll, const std::vector<DnsSdWaitItem>& items);

// After Avahi's client has been freed.
void freeAvahiLoopPoll(AvahiLoopPoll* poll);
