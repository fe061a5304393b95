#pragma once
// A fake of the server's socket seam (tools/serve/net_socket.h): listeners
// on made-up ports, the peers a test connects to them, what each sends and
// receives, and the wait, which hands the test a turn before it looks at
// what is ready. One global instance; resetFakeNet() in each test.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tools/serve/net_socket.h"

// The far end of one connection to a fake listener.
struct FakePeer {
  uint16_t port;          // the listener's it connected to
  std::string address;    // "127.0.0.1:50001", as the server sees it
  bool accepted = false;  // the server took it
  std::string toServer;   // sent, not yet read by the server
  bool closed = false;    // it closed its end: once toServer is read, a read finds the end
  std::string fromServer;       // what the server sent it
  bool serverClosed = false;    // the server closed the connection
};

struct FakeListener {
  uint16_t port;
  bool datagrams;
  bool closed = false;
  std::deque<int> waiting;  // peers not yet accepted, by their place in FakeNet::peers
  std::deque<std::string> datagramsIn;
  std::vector<std::string> datagramsOut;
};

struct FakeNet {
  std::vector<FakeListener> listeners;
  std::vector<FakePeer> peers;
  std::vector<uint16_t> takenPorts;  // ports some other program holds: listening there fails
  // Called at the start of every wait with its time-out (the loop's, or 0
  // for a look that does not wait); false ends the server, as a stop does.
  std::function<bool(long timeoutMicros)> onWait;
  int waits = 0;
  uint16_t nextPort = 40000;
};

extern FakeNet fakeNet;
void resetFakeNet();

// The listener on `port`, or nullptr.
FakeListener* fakeListenerAt(uint16_t port);

// A peer that connects to the listener on `port` (it waits there to be
// accepted); gives its place in fakeNet.peers.
int connectFakePeer(uint16_t port);
