#pragma once
// The heap of a test program, watched: tests that link fake_memory.cpp get a
// global operator new that counts what a piece of code asks for, can refuse a
// request as the system does when memory runs out (std::bad_alloc), and keeps
// the number of bytes held. Without fake_memory.cpp the counts stay at 0.
#include <cstddef>

struct FakeMemory {
  // Requests are counted, and refused, only while watched (see WatchedMemory).
  bool watched = false;
  int requests = 0;       // requests made while watched, since the last reset
  int failRequest = 0;    // this request (from 1) is refused; 0: none
  std::size_t limitBytes = static_cast<std::size_t>(-1);  // larger requests are refused
  std::size_t bytesHeld = 0;  // allocated and not yet freed, watched or not
};

extern FakeMemory fakeMemory;

// Forgets the counts and refusals of an earlier test (the bytes held stay).
void resetFakeMemory();

// The requests made during its life are watched; the fakes' own bookkeeping
// is not (NotWatched), since the real platform has none.
class WatchedMemory {
 public:
  WatchedMemory() : before_(fakeMemory.watched) { fakeMemory.watched = true; }
  ~WatchedMemory() { fakeMemory.watched = before_; }
  WatchedMemory(const WatchedMemory&) = delete;
  WatchedMemory& operator=(const WatchedMemory&) = delete;

 private:
  bool before_;
};

class NotWatched {
 public:
  NotWatched() : before_(fakeMemory.watched) { fakeMemory.watched = false; }
  ~NotWatched() { fakeMemory.watched = before_; }
  NotWatched(const NotWatched&) = delete;
  NotWatched& operator=(const NotWatched&) = delete;

 private:
  bool before_;
};
