#include "tools/discovery/posix/avahi_loop_poll.h"

#include <sys/time.h>

#include <algorithm>
#include <memory>

// Avahi declares these two and leaves them to the poll's maker.
struct AvahiWatch {
  AvahiLoopPoll* poll;
  int fd;
  AvahiWatchEvent wanted;
  AvahiWatchEvent happened;  // during its callback, what watch_get_events gives
  AvahiWatchCallback callback;
  void* userdata;
  bool freed;
};

struct AvahiTimeout {
  AvahiLoopPoll* poll;
  bool enabled;
  timeval due;  // absolute, on gettimeofday's clock, as Avahi gives it
  AvahiTimeoutCallback callback;
  void* userdata;
  bool freed;
};

struct AvahiLoopPoll {
  AvahiPoll api;
  std::vector<std::unique_ptr<AvahiWatch>> watches;
  std::vector<std::unique_ptr<AvahiTimeout>> timeouts;
  std::vector<AvahiWatch*> waited;  // the watches of the last wait items, in their order
};

namespace {

AvahiLoopPoll* pollOf(const AvahiPoll* api) { return static_cast<AvahiLoopPoll*>(api->userdata); }

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata) {
  AvahiLoopPoll* poll = pollOf(api);
  poll->watches.push_back(std::unique_ptr<AvahiWatch>(
      new AvahiWatch{poll, fd, event, static_cast<AvahiWatchEvent>(0), callback, userdata, false}));
  return poll->watches.back().get();
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent event) { watch->wanted = event; }
AvahiWatchEvent watchGetEvents(AvahiWatch* watch) { return watch->happened; }
void watchFree(AvahiWatch* watch) { watch->freed = true; }

void setDue(AvahiTimeout* timeout, const timeval* tv) {
  timeout->enabled = tv != nullptr;
  if (tv != nullptr) timeout->due = *tv;
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* tv, AvahiTimeoutCallback callback, void* userdata) {
  AvahiLoopPoll* poll = pollOf(api);
  poll->timeouts.push_back(
      std::unique_ptr<AvahiTimeout>(new AvahiTimeout{poll, false, timeval{}, callback, userdata, false}));
  setDue(poll->timeouts.back().get(), tv);
  return poll->timeouts.back().get();
}

void timeoutUpdate(AvahiTimeout* timeout, const timeval* tv) { setDue(timeout, tv); }
void timeoutFree(AvahiTimeout* timeout) { timeout->freed = true; }

long long microsOf(const timeval& tv) { return static_cast<long long>(tv.tv_sec) * 1000000 + tv.tv_usec; }

long long nowMicros() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return microsOf(now);
}

template <typename T>
void letGoFreed(std::vector<std::unique_ptr<T>>* all) {
  all->erase(std::remove_if(all->begin(), all->end(), [](const std::unique_ptr<T>& p) { return p->freed; }),
             all->end());
}

}  // namespace

AvahiLoopPoll* newAvahiLoopPoll() {
  AvahiLoopPoll* poll = new AvahiLoopPoll{};
  poll->api = AvahiPoll{poll, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew, timeoutUpdate, timeoutFree};
  return poll;
}

const AvahiPoll* avahiPollOf(AvahiLoopPoll* poll) { return &poll->api; }

void avahiLoopWaitItems(AvahiLoopPoll* poll, std::vector<DnsSdWaitItem>* items, long* waitMicros) {
  letGoFreed(&poll->watches);
  letGoFreed(&poll->timeouts);
  poll->waited.clear();
  for (const std::unique_ptr<AvahiWatch>& watch : poll->watches) {
    const bool read = (watch->wanted & AVAHI_WATCH_IN) != 0;
    const bool write = (watch->wanted & AVAHI_WATCH_OUT) != 0;
    if (!read && !write) continue;
    items->push_back(DnsSdWaitItem{watch->fd, read, write, false, false});
    poll->waited.push_back(watch.get());
  }
  long long soonest = -1;
  const long long now = nowMicros();
  for (const std::unique_ptr<AvahiTimeout>& timeout : poll->timeouts) {
    if (!timeout->enabled) continue;
    const long long left = std::max(0LL, microsOf(timeout->due) - now);
    if (soonest < 0 || left < soonest) soonest = left;
  }
  *waitMicros = static_cast<long>(std::min(soonest, 3600LL * 1000000));
}

void stepAvahiLoop(AvahiLoopPoll* poll, const std::vector<DnsSdWaitItem>& items) {
  // The waited watches were taken in order into the items, after any the
  // loop put before them: the last ones of `items` are theirs.
  const std::size_t first = items.size() >= poll->waited.size() ? items.size() - poll->waited.size() : items.size();
  const std::vector<AvahiWatch*> waited = poll->waited;  // a callback may make new watches
  for (std::size_t i = 0; i < waited.size() && first + i < items.size(); ++i) {
    AvahiWatch* watch = waited[i];
    const DnsSdWaitItem& item = items[first + i];
    if (watch->freed) continue;
    int happened = 0;
    // Readable without a read asked for is the wait's way of telling an error.
    if (item.readable) happened |= (watch->wanted & AVAHI_WATCH_IN) ? AVAHI_WATCH_IN : AVAHI_WATCH_ERR;
    if (item.writable && (watch->wanted & AVAHI_WATCH_OUT)) happened |= AVAHI_WATCH_OUT;
    if (happened == 0) continue;
    watch->happened = static_cast<AvahiWatchEvent>(happened);
    watch->callback(watch, watch->fd, watch->happened, watch->userdata);
    if (!watch->freed) watch->happened = static_cast<AvahiWatchEvent>(0);
  }
  const long long now = nowMicros();
  const std::size_t count = poll->timeouts.size();  // those made by a callback wait for the next step
  for (std::size_t i = 0; i < count; ++i) {
    AvahiTimeout* timeout = poll->timeouts[i].get();
    if (timeout->freed || !timeout->enabled || microsOf(timeout->due) > now) continue;
    timeout->enabled = false;  // as Avahi asks: a timeout that fired is off until updated
    timeout->callback(timeout, timeout->userdata);
  }
}

void freeAvahiLoopPoll(AvahiLoopPoll* poll) { delete poll; }
