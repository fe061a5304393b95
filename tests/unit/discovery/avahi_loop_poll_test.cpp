// Avahi's event-loop interface over serve's wait: watches become wait items
// and are called back with what the wait saw, timeouts become the wait's
// limit and fire once, and either may be freed from inside a callback.
#include <sys/time.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include "tools/discovery/posix/avahi_loop_poll.h"

namespace {

// The context handed to each callback. `api` must be set before a watch or timeout can fire,
// because the callbacks go back through it; SetUp does that.
struct Calls {
  std::vector<int> events;
  std::vector<int> seenByGetEvents;
  int timeouts = 0;
  bool freeInCallback = false;
  const AvahiPoll* api = nullptr;
};

// Asks the loop for the watch's events while still inside the callback, so a test can compare that
// answer with the `event` argument. The free comes last, since the watch may not be used after it.
void watched(AvahiWatch* watch, int, AvahiWatchEvent event, void* context) {
  Calls* calls = static_cast<Calls*>(context);
  calls->events.push_back(event);
  calls->seenByGetEvents.push_back(calls->api->watch_get_events(watch));
  if (calls->freeInCallback) calls->api->watch_free(watch);
}

void timedOut(AvahiTimeout* timeout, void* context) {
  Calls* calls = static_cast<Calls*>(context);
  ++calls->timeouts;
  if (calls->freeInCallback) calls->api->timeout_free(timeout);
}

// Avahi takes a timeout as an absolute time of day, not a delay. Summing in microseconds carries
// into the seconds: 10 s 980000 us plus 40 ms is 11020000 us, giving 11 s 20000 us.
timeval inMs(long ms) {
  timeval now{};
  gettimeofday(&now, nullptr);
  long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec + ms * 1000;
  return timeval{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
}

class AvahiLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    poll = newAvahiLoopPoll();
    calls.api = avahiPollOf(poll);
  }
  // Tests leave watches and timeouts registered, so the loop is freed with them still in it.
  void TearDown() override { freeAvahiLoopPoll(poll); }

  // Sets `waitMicros` to -1 when no timeout is pending, to 0 when one is due, and otherwise to the
  // time left until the earliest.
  std::vector<DnsSdWaitItem> items(long* waitMicros) {
    std::vector<DnsSdWaitItem> all;
    avahiLoopWaitItems(poll, &all, waitMicros);
    return all;
  }

  AvahiLoopPoll* poll = nullptr;
  Calls calls;
};

TEST_F(AvahiLoop, AWatchIsAWaitItemAndIsCalledBackWithWhatTheWaitSaw) {
  // The descriptor number is only a label here: the test never polls it, but sets `readable` and
  // `writable` by hand.
  AvahiWatch* w = calls.api->watch_new(calls.api, 7, AVAHI_WATCH_IN, watched, &calls);
  long waitMicros = 0;
  std::vector<DnsSdWaitItem> wait = items(&waitMicros);
  ASSERT_EQ(wait.size(), 1u);
  EXPECT_EQ(wait[0].socket, 7);
  EXPECT_TRUE(wait[0].wantRead);
  EXPECT_FALSE(wait[0].wantWrite);
  EXPECT_EQ(waitMicros, -1);

  stepAvahiLoop(poll, wait);  // nothing seen: no call
  EXPECT_TRUE(calls.events.empty());
  wait[0].readable = true;
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.events, std::vector<int>{AVAHI_WATCH_IN});
  EXPECT_EQ(calls.seenByGetEvents, std::vector<int>{AVAHI_WATCH_IN});
  EXPECT_EQ(calls.api->watch_get_events(w), 0) << "outside its callback nothing has happened";

  // Writing asked for too; readable without a read asked for is an error.
  calls.api->watch_update(w, AVAHI_WATCH_OUT);
  wait = items(&waitMicros);
  ASSERT_EQ(wait.size(), 1u);
  EXPECT_FALSE(wait[0].wantRead);
  EXPECT_TRUE(wait[0].wantWrite);
  wait[0].readable = wait[0].writable = true;
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.events.back(), AVAHI_WATCH_OUT | AVAHI_WATCH_ERR);

  calls.api->watch_update(w, static_cast<AvahiWatchEvent>(0));
  EXPECT_TRUE(items(&waitMicros).empty()) << "a watch that wants nothing is not waited on";
}

TEST_F(AvahiLoop, AWatchFreedInItsCallbackIsNeitherCalledNorWaitedOnAgain) {
  calls.freeInCallback = true;
  calls.api->watch_new(calls.api, 3, AVAHI_WATCH_IN, watched, &calls);
  // With two watches, the first is freed while the step still has the second to call.
  calls.api->watch_new(calls.api, 4, AVAHI_WATCH_IN, watched, &calls);
  long waitMicros = 0;
  std::vector<DnsSdWaitItem> wait = items(&waitMicros);
  ASSERT_EQ(wait.size(), 2u);
  wait[0].readable = wait[1].readable = true;
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.events.size(), 2u);
  // These items still say readable, so the step must not reach a freed watch through an old list.
  stepAvahiLoop(poll, wait);  // the same items again: both are gone
  EXPECT_EQ(calls.events.size(), 2u);
  EXPECT_TRUE(items(&waitMicros).empty());
}

TEST_F(AvahiLoop, ATimeoutLimitsTheWaitFiresOnceWhenDueAndAgainOnlyWhenUpdated) {
  const timeval soon = inMs(40);
  AvahiTimeout* t = calls.api->timeout_new(calls.api, &soon, timedOut, &calls);
  long waitMicros = 0;
  std::vector<DnsSdWaitItem> wait = items(&waitMicros);
  // The limit has shrunk by the time already spent since `soon` was computed, hence a range: at
  // most 40 ms, with 20 ms of slack for a slow machine.
  EXPECT_GT(waitMicros, 20000);
  EXPECT_LE(waitMicros, 40000);
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.timeouts, 0) << "not yet due";
  usleep(50000);
  items(&waitMicros);
  EXPECT_EQ(waitMicros, 0) << "due: no wait";
  stepAvahiLoop(poll, wait);
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.timeouts, 1);
  items(&waitMicros);
  EXPECT_EQ(waitMicros, -1) << "a timeout that fired is off";

  const timeval now = inMs(0);
  calls.api->timeout_update(t, &now);
  // The step finds the due timeout by itself; no new call to `items` is needed after the update.
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.timeouts, 2);
  calls.api->timeout_update(t, &now);
  // A null time disarms the timeout that the line before had made due, so the count stays at 2.
  calls.api->timeout_update(t, nullptr);
  stepAvahiLoop(poll, wait);
  EXPECT_EQ(calls.timeouts, 2) << "disabled";
}

TEST_F(AvahiLoop, TheEarliestOfSeveralTimeoutsLimitsTheWaitAndFreedOnesDoNot) {
  const timeval late = inMs(5000), early = inMs(1000);
  calls.api->timeout_new(calls.api, &late, timedOut, &calls);
  AvahiTimeout* soon = calls.api->timeout_new(calls.api, &early, timedOut, &calls);
  // Created with a null time, this one starts disarmed and must not shorten the wait.
  calls.api->timeout_new(calls.api, nullptr, timedOut, &calls);
  long waitMicros = 0;
  items(&waitMicros);
  EXPECT_GT(waitMicros, 900000);
  EXPECT_LE(waitMicros, 1000000);
  calls.api->timeout_free(soon);
  items(&waitMicros);
  // Only the 5 s timeout is left to count, less the little time that has passed.
  EXPECT_GT(waitMicros, 4900000);

  calls.freeInCallback = true;
  const timeval now = inMs(0);
  calls.api->timeout_new(calls.api, &now, timedOut, &calls);
  std::vector<DnsSdWaitItem> none;
  // Only the timeout set for now is due, the late one being seconds away. It frees itself when
  // called, and the second step must not call it again.
  stepAvahiLoop(poll, none);
  stepAvahiLoop(poll, none);
  EXPECT_EQ(calls.timeouts, 1);
}

}  // namespace
