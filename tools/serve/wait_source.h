#pragma once
// Something the server's loop waits for that is not a connection: the
// generator's paced line is the first (serve_line_holds.h); a discovery
// client's watches and time-outs, or timed frames, hang on the same hook.
//
// Before each wait the loop asks every source for what it waits for: the
// source adds its sockets (on POSIX any file descriptor) to the wait, each
// with the readiness it wants, and gives the longest the wait may last for
// it. After the wait, whatever ended it (a connection's bytes, a source's
// socket, a time-out), every source is stepped once, in the order they were
// added, with its own items as the wait left them; connections have been
// served by then, and the loop closes the ones that ended after the steps.
// A source does its work in its step and never blocks there.
#include <cstddef>
#include <vector>

#include "tools/serve/net_socket.h"

struct WaitSource {
  // Appends the source's items to `items` (none is fine); gives the longest
  // the wait may last, in microseconds from now: 0 not to wait, -1 for no
  // limit of its own.
  long (*prepare)(void* context, std::vector<NetWaitItem>* items);
  // After the wait: `items` are the ones it appended, `readable` and
  // `writable` set.
  void (*step)(void* context, const NetWaitItem* items, std::size_t count);
  void* context;
};
