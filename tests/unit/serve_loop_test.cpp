// serve's loop over the fake socket seam: a transport it has never heard of
// served from one row of the listeners' table, places counted by row, and
// connections whose peers have gone taken in before a newcomer is refused
// or an idle peer given up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "tests/fakes/fake_dns_sd_adverts.h"
#include "tests/fakes/fake_net.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/fake_tool_clock.h"
#include "tools/serve/serve_loop.h"

extern const Transport kProbeTransport;  // probe_transport.cpp

namespace {

// The throw-away transport's one row, beside the product's own.
const ServeListener kProbeRow = {"--probe", ListenerOption::OptionalPort, 7777, "probe lines", &kProbeTransport, nullptr};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

class ServeLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFakePlatform();
    resetFakeNet();
    resetFakeDnsSd();
    fakeToolClock = FakeToolClock{};
    resetAppState();
    appState.SerialLink = kFakePort;
    appState.BaudRate = 9600;
    request.idle = IdleRule{1000, 5000};
  }

  // Serves until `script`, called at every wait, gives false (or 1000
  // waits pass); gives what the server said.
  std::vector<std::string> serve(std::function<bool()> script) {
    fakeNet.onWait = [&](long) { return fakeNet.waits < 1000 && script(); };
    testing::internal::CaptureStdout();
    code = runServe(request);
    return linesOf(testing::internal::GetCapturedStdout());
  }

  FakePeer& peer(int at) { return fakeNet.peers[static_cast<std::size_t>(at)]; }

  ServeRequest request;
  int code = -1;
};

TEST_F(ServeLoopTest, AThrowAwayTransportOfOneFileAndOneRowIsServed) {
  request.listeners.push_back(ListenerAsk{&kProbeRow, true, kProbeRow.defaultPort});
  int p = -1;
  const std::vector<std::string> said = serve([&] {
    if (p < 0) {
      p = connectFakePeer(7777);
      peer(p).toServer = "hello\nwor";
    } else if (peer(p).fromServer == "probe: HELLO\n" && peer(p).toServer.empty()) {
      peer(p).toServer = "ld\n";
    } else if (peer(p).fromServer == "probe: HELLO\nprobe: WORLD\n" && peer(p).toServer.empty()) {
      peer(p).toServer = "bye\n";
    }
    return !peer(p).serverClosed;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(peer(p).fromServer, "probe: HELLO\nprobe: WORLD\n");
  EXPECT_TRUE(has(said, "listening on 127.0.0.1:7777 (probe lines)"));
  EXPECT_TRUE(has(said, "probe client " + peer(p).address + " connected"));
  EXPECT_TRUE(has(said, "probe client " + peer(p).address + " closed: it said bye"));
  // The product's own listener beside it is served as before.
  EXPECT_TRUE(has(said, "listening on 127.0.0.1:5025 (SCPI over a raw socket)"));
}

TEST_F(ServeLoopTest, EachRowHasPlacesOfItsOwn) {
  request.listeners.push_back(ListenerAsk{&kProbeRow, true, kProbeRow.defaultPort});
  std::vector<int> probes;
  int raw = -1;
  const std::vector<std::string> said = serve([&] {
    if (probes.empty()) {
      for (int i = 0; i <= kMostConnectionsAtOnce; ++i) probes.push_back(connectFakePeer(7777));
      raw = connectFakePeer(5025);
      peer(raw).toServer = "*OPC?\n";
      for (int i = 0; i < kMostConnectionsAtOnce; ++i) peer(probes[i]).toServer = "busy\n";
      return true;
    }
    return peer(raw).fromServer.empty();
  });
  // None of the probe's peers is idle: the seventeenth is refused; the raw
  // socket's peer is served all the same.
  EXPECT_TRUE(has(said, "probe client " + peer(probes.back()).address +
                            " refused: 16 connections already, none of them idle"));
  EXPECT_TRUE(peer(probes.back()).serverClosed);
  EXPECT_EQ(peer(raw).fromServer, "1\n");
  EXPECT_EQ(peer(probes[0]).fromServer, "probe: BUSY\n");
}

// A burst of quick connect-and-close comes in while a peer idles: the loop
// accepts the whole burst in one go, and the closes are waiting by the time
// its places are full. None of them may hold a place: the idle peer stays,
// and the newcomer behind the burst is served.
TEST_F(ServeLoopTest, PeersThatHaveClosedHoldNoPlace) {
  int idle = -1, newcomer = -1;
  bool idleServed = false;  // still open once the newcomer had its answer (the stop closes it)
  std::vector<int> burst;
  const std::vector<std::string> said = serve([&] {
    if (idle < 0) {
      idle = connectFakePeer(5025);
      peer(idle).toServer = "*OPC?\n";
      return true;
    }
    if (burst.empty()) {
      if (peer(idle).fromServer.empty()) return true;
      fakeToolClock.nowMicros += 2000000;  // the idle peer is idle now
      for (int i = 0; i < 20; ++i) {
        burst.push_back(connectFakePeer(5025));
        peer(burst.back()).closed = true;
      }
      newcomer = connectFakePeer(5025);
      peer(newcomer).toServer = "*IDN?\n";
      return true;
    }
    if (peer(newcomer).fromServer.empty() && !peer(newcomer).serverClosed) return true;
    idleServed = !peer(idle).serverClosed;
    return false;
  });
  EXPECT_NE(peer(newcomer).fromServer.find("wavedesk,wavedesk-send,0,"), std::string::npos);
  EXPECT_TRUE(idleServed) << "the idle peer was given up for a place a closed peer held";
  EXPECT_FALSE(has(said, "refused")) << said.size();
  EXPECT_FALSE(has(said, "idle the longest"));
  for (int b : burst) EXPECT_TRUE(peer(b).serverClosed);
}

TEST_F(ServeLoopTest, AListenerThatCannotBeHadEndsTheServerAndOneWithItsOwnListenGoesWithout) {
  fakeNet.takenPorts = {5025};
  serve([] { return false; });
  EXPECT_EQ(code, 1);
  resetFakeNet();
  fakeNet.takenPorts = {111};
  for (ListenerAsk& ask : request.listeners) ask.on = true;  // VXI-11 too, its portmapper on 111
  testing::internal::CaptureStderr();
  serve([] { return false; });
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_NE(errors.find("VXI-11 not served: port 111"), std::string::npos) << errors;
}

// The adverts: the services of the listeners as they really listen, their
// socket and deadline in the loop's one wait, withdrawn at the stop.
TEST_F(ServeLoopTest, TheAdvertsCarryTheListenersAsTheyListenAndJoinTheWaitUntilTheStop) {
  request.host = "0.0.0.0";
  request.mdns = true;
  request.mdnsName = "bench 7";
  request.identity = wavedeskIdentity("SN-7");
  for (ListenerAsk& ask : request.listeners) {
    ask.on = true;                                      // VXI-11 and telnet too
    if (ask.listener->takes != ListenerOption::Flag) ask.port = 0;  // ports the system picks
  }
  fakeDnsSd.items = {DnsSdWaitItem{987654, true, false, false, false}};
  const std::vector<std::string> said = serve([&] { return fakeNet.waits < 4; });
  ASSERT_EQ(code, 0);
  ASSERT_EQ(fakeDnsSd.starts, 1);
  EXPECT_EQ(fakeDnsSd.request.name, "bench 7");
  EXPECT_EQ(fakeDnsSd.request.scope.reach, AdvertReach::EveryInterface);
  // Each service at the port its listener really has.
  std::vector<std::string> services;
  for (const DnsSdService& service : fakeDnsSd.request.services)
    services.push_back(service.type + " " + std::to_string(service.port));
  std::vector<std::string> expected;
  for (const std::string& line : said) {
    const std::size_t colon = line.find("0.0.0.0:");
    if (line.rfind("listening on ", 0) == 0 && line.find("raw socket") != std::string::npos)
      expected.insert(expected.begin(), "_scpi-raw._tcp " + line.substr(colon + 8, line.find(' ', colon) - colon - 8));
    if (line.rfind("listening on ", 0) == 0 && line.find("telnet") != std::string::npos)
      expected.push_back("_scpi-telnet._tcp " + line.substr(colon + 8, line.find(' ', colon) - colon - 8));
  }
  expected.push_back("_vxi-11._tcp 111");
  for (const std::string& line : said) {  // the web page's two first: "web page at http://127.0.0.1:40012/"
    if (line.rfind("web page at http://", 0) != 0) continue;
    const std::string port = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
    expected.insert(expected.begin(), {"_lxi._tcp " + port, "_http._tcp " + port});
  }
  EXPECT_EQ(services, expected);
  EXPECT_EQ(fakeDnsSd.request.services[0].txt[3], "SerialNumber=SN-7");
  EXPECT_EQ(fakeDnsSd.prepared, 4) << "asked before every wait";
  EXPECT_EQ(fakeDnsSd.steps, 3) << "stepped after every wait that went on";
  ASSERT_EQ(fakeDnsSd.stepped.size(), 1u);
  EXPECT_EQ(fakeDnsSd.stepped[0].socket, 987654);
  EXPECT_TRUE(fakeDnsSd.withdrawn);
  EXPECT_EQ(fakeDnsSd.stepsAtWithdrawal, 3);
}

TEST_F(ServeLoopTest, TheAdvertsDeadlineLimitsTheWait) {
  request.host = "0.0.0.0";
  request.mdns = true;
  fakeDnsSd.waitMicros = 1234;
  long timeout = 0;
  fakeNet.onWait = [&](long micros) {  // the loop's time-out for its first wait
    timeout = micros;
    return false;
  };
  testing::internal::CaptureStdout();
  runServe(request);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(timeout, 1234);
}

TEST_F(ServeLoopTest, OnLoopbackOnlyOrWithoutMdnsNothingIsAdvertised) {
  request.mdns = true;
  const std::vector<std::string> said = serve([] { return false; });
  EXPECT_EQ(fakeDnsSd.starts, 0);
  EXPECT_TRUE(has(said, "not advertised by DNS-SD: serve listens on 127.0.0.1, which only this machine reaches"));
  request.host = "0.0.0.0";
  request.mdns = false;
  resetFakeNet();
  EXPECT_FALSE(has(serve([] { return false; }), "DNS-SD"));
  EXPECT_EQ(fakeDnsSd.starts, 0);
}

// The web page's row: an event stream is sent a comment once 15 s pass
// with no change (the loop waits no longer than that for it), and keeps its
// place however silent its peer, where every other place is fresh.
TEST_F(ServeLoopTest, AnEventStreamHearsEvery15sAndKeepsItsPlace) {
  int stream = -1;
  std::vector<int> others;
  long longestWait = 0;
  bool commented = false;
  bool kept = false;  // the stream still open once the newcomer was refused (the stop closes it)
  fakeNet.onWait = [&](long timeoutMicros) {
    if (fakeNet.waits > 1000) return false;
    if (stream < 0) {
      stream = connectFakePeer(80);
      peer(stream).toServer = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      return true;
    }
    if (peer(stream).fromServer.find("event: state\n") == std::string::npos) return true;
    if (!commented) {
      longestWait = timeoutMicros;
      if (peer(stream).fromServer.find("\n: ") != std::string::npos) {
        commented = true;
        fakeToolClock.nowMicros += 2000000;  // silent past the idle rule
        for (int i = 0; i < kMostConnectionsAtOnce; ++i) others.push_back(connectFakePeer(80));
        return true;
      }
      fakeToolClock.nowMicros += 15000000;
      return true;
    }
    if (!peer(others.back()).serverClosed) return true;
    kept = !peer(stream).serverClosed;
    return false;
  };
  testing::internal::CaptureStdout();
  code = runServe(request);
  const std::vector<std::string> said = linesOf(testing::internal::GetCapturedStdout());
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(has(said, "web page at http://127.0.0.1/"));
  EXPECT_TRUE(commented) << peer(stream).fromServer;
  EXPECT_GT(longestWait, 0);
  EXPECT_LE(longestWait, 15000000 + 1000) << "the loop would sleep past the comment";
  EXPECT_TRUE(kept) << "the stream was given up for a newcomer";
  EXPECT_TRUE(has(said, "web client " + peer(others.back()).address +
                            " refused: 16 connections already, none of them idle"));
}

}  // namespace
