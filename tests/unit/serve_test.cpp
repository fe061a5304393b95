// The server's portable parts: serve's command line, messages cut from a
// byte stream, RPC record marking, and VXI-11 calls in and answers out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/generator_on_fake_line.h"
#include "tools/dialects/served_dialects.h"
#include "tools/scpi/scpi_line_input.h"
#include "tools/send/send_options.h"
#include "tools/serve/core_port_pool.h"
#include "tools/serve/idle_peers.h"
#include "tools/serve/vxi11_service.h"

namespace {

// ---- serve's command line ------------------------------------------------------

bool parse(std::vector<std::string> words, SendOptions* options, std::string* error) {
  // The program name takes the first place, as in a real argv, so argc counts one more than the
  // words. The pointers borrow from `words`, which is held by value and stays unchanged until the
  // parser has returned.
  std::vector<const char*> argv{"wavedesk-send"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return parseSendOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(ServeOptions, ListensOnLoopbackUnlessToldAndTakesIpv6InBrackets) {
  struct Good {
    std::vector<std::string> words;
    const char* host;
    uint16_t port;
    bool vxi11;
    uint16_t portmapperPort;
  } good[] = {
      {{"serve"}, "127.0.0.1", 5025, false, 111},
      {{"--ini", "x.ini", "serve", "--vxi11"}, "127.0.0.1", 5025, true, 111},
      {{"serve", "--listen", "0.0.0.0:5025"}, "0.0.0.0", 5025, false, 111},
      {{"--listen=[::1]:0", "serve"}, "::1", 0, false, 111},
      {{"serve", "--listen", "192.168.1.20:65535", "--vxi11"}, "192.168.1.20", 65535, true, 111},
      {{"serve", "--vxi11", "--portmapper-port", "40111"}, "127.0.0.1", 5025, true, 40111},
      {{"--portmapper-port=1", "serve", "--vxi11"}, "127.0.0.1", 5025, true, 1},
  };
  for (const Good& g : good) {
    SendOptions o;
    std::string error;
    ASSERT_TRUE(parse(g.words, &o, &error)) << error;
    EXPECT_EQ(o.command, SendCommand::Serve);
    EXPECT_EQ(o.listenHost, g.host);
    EXPECT_EQ(o.listenPort, g.port);
    EXPECT_EQ(o.vxi11, g.vxi11);
    EXPECT_EQ(o.portmapperPort, g.portmapperPort);
  }
  // `message` is a fragment that has to occur somewhere in the error text, so the wording around
  // it may change. Port 0 is accepted for --listen but refused for --portmapper-port.
  struct Bad {
    std::vector<std::string> words;
    const char* message;
  } bad[] = {
      {{"serve", "now"}, "serve takes no arguments"},
      {{"serve", "--listen", "127.0.0.1"}, "is not ADDR:PORT"},
      {{"serve", "--listen", "::1:5025"}, "in brackets"},
      {{"serve", "--listen", "[::1]5025"}, "is not [IPV6]:PORT"},
      {{"serve", "--listen", ":5025"}, "has no address"},
      {{"serve", "--listen", "127.0.0.1:65536"}, "no port from 0 to 65535"},
      {{"serve", "--listen", "127.0.0.1:-1"}, "no port from 0 to 65535"},
      {{"serve", "--listen", "127.0.0.1:"}, "no port from 0 to 65535"},
      {{"serve", "--listen"}, "--listen"},
      {{"serve", "--vxi11=yes"}, "takes no value"},
      {{"serve", "--portmapper-port", "40111"}, "goes with --vxi11"},
      {{"serve", "--vxi11", "--portmapper-port", "0"}, "expected a port, 1 to 65535"},
      {{"serve", "--vxi11", "--portmapper-port", "65536"}, "expected a port, 1 to 65535"},
      {{"serve", "--vxi11", "--portmapper-port"}, "--portmapper-port"},
      {{"--portmapper-port", "40111", "set", "1", "1000"}, "belong to serve"},
      {{"serve", "--dry-run"}, "do not go with serve"},
      {{"--vxi11", "set", "1", "1000"}, "belong to serve"},
      {{"sweep", "1", "1", "2", "1", "--dwell", "5", "--listen", "127.0.0.1:1"}, "belong to serve"},
  };
  for (const Bad& b : bad) {
    // Options are made afresh for every row, so nothing a failed parse has already stored can
    // reach the next one.
    SendOptions o;
    std::string error;
    EXPECT_FALSE(parse(b.words, &o, &error)) << b.message;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

TEST(ServeOptions, ATableListenersOptionTurnsItOnAtItsDefaultPortOrTheOneGiven) {
  // Finds the telnet row's ask by comparing row pointers, so the test does not depend on the order
  // of the listeners. Without such a row it gives a default-made ask.
  const auto telnet = [](const SendOptions& o) {
    for (const ListenerAsk& ask : o.listeners) {
      if (ask.listener == serveListenerOf("--telnet")) return ask;
    }
    return ListenerAsk{};
  };
  // The port after --telnet is optional: a bare --telnet takes 5024, as does one followed by the
  // word "serve", which is left to be the command. The first row shows that the default port is in
  // the ask even while the listener is off.
  const struct {
    std::vector<std::string> words;
    bool on;
    uint16_t port;
  } good[] = {
      {{"serve"}, false, 5024},
      {{"serve", "--telnet"}, true, 5024},
      {{"serve", "--telnet", "0"}, true, 0},
      {{"serve", "--telnet=6000", "--vxi11"}, true, 6000},
      {{"--telnet", "serve"}, true, 5024},
      {{"--telnet", "65535", "serve", "--listen", "0.0.0.0:7"}, true, 65535},
  };
  for (const auto& g : good) {
    SendOptions o;
    std::string error;
    ASSERT_TRUE(parse(g.words, &o, &error)) << error;
    EXPECT_EQ(telnet(o).on, g.on) << g.words.size();
    EXPECT_EQ(telnet(o).port, g.port) << g.words.size();
  }
  // The raw socket and VXI-11 rows take --listen's port and --vxi11.
  SendOptions o;
  // This string also takes the errors of the bad rows further down.
  std::string error;
  ASSERT_TRUE(parse({"serve", "--listen", "127.0.0.1:7000", "--vxi11", "--portmapper-port", "40111"}, &o, &error));
  for (const ListenerAsk& ask : o.listeners) {
    // For the VXI-11 row the ask's port is the portmapper's, 40111 here, not that of the core
    // channel.
    const bool raw = ask.listener == serveListenerOf("--listen"), vxi11 = ask.listener == serveListenerOf("--vxi11");
    if (raw || vxi11) {
      EXPECT_TRUE(ask.on);
      EXPECT_EQ(ask.port, raw ? 7000 : 40111);
    }
  }
  // A word that is no number is not taken as --telnet's value: in "--telnet x" it is left over and
  // refused as an argument of serve. Written as "--telnet=x" it can only be the value, so the port
  // is what gets refused.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } bad[] = {
      {{"serve", "--telnet", "65536"}, "--telnet: expected a port, 0 to 65535"},
      {{"serve", "--telnet=x"}, "--telnet: expected a port"},
      {{"serve", "--telnet", "x"}, "serve takes no arguments"},
      {{"--telnet", "set", "1", "1000"}, "--telnet, --http and --no-http belong to serve"},
  };
  for (const auto& b : bad) {
    SendOptions opts;
    EXPECT_FALSE(parse(b.words, &opts, &error)) << b.message;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

// ---- messages from a byte stream -----------------------------------------------

struct Fed {
  std::vector<std::string> messages;
  int overruns = 0;
};

// Feeds one read and records what came of it. The message arrives as a view, so it is copied into
// a string at once rather than kept past the callback. `end` says that the message is complete
// after these bytes even without an LF.
void feed(ScpiLineInput* input, Fed* fed, std::string_view bytes, bool end = false) {
  feedScpiLines(
      input, bytes, end, [&](std::string_view m) { fed->messages.emplace_back(m); }, [&] { ++fed->overruns; });
}

TEST(ScpiLineInput, CutsAtLfDropsCrAndKeepsPartsAcrossReads) {
  ScpiLineInput input{};
  Fed fed;
  // The first read completes "*IDN?" and leaves "FREQ 1" pending. The second adds "000" to that,
  // then gives an empty message for the second LF and leaves "OUTP" pending.
  feed(&input, &fed, "*IDN?\r\nFREQ 1");
  feed(&input, &fed, "000\n\nOUTP");
  EXPECT_EQ(fed.messages, (std::vector<std::string>{"*IDN?", "FREQ 1000", ""}));
  feed(&input, &fed, " ON", true);  // VXI-11's END ends a message without LF
  EXPECT_EQ(fed.messages.back(), "OUTP ON");
  // An ended message must leave nothing behind, or its bytes would be put in front of the next
  // one.
  EXPECT_TRUE(input.pending.empty());
}

TEST(ScpiLineInput, AMessagePastTheBoundIsDroppedWholeAndReportedOnce) {
  ScpiLineInput input{};
  Fed fed;
  // Exactly at the bound, which is still accepted.
  const std::string exact(kMostMessageBytes, 'A');
  feed(&input, &fed, exact + "\n");
  ASSERT_EQ(fed.messages.size(), 1u);
  EXPECT_EQ(fed.messages[0].size(), kMostMessageBytes);
  EXPECT_EQ(fed.overruns, 0);
  // One byte more, arriving in pieces, then the next message is whole.
  for (int i = 0; i < 40; ++i) feed(&input, &fed, std::string(kMostMessageBytes / 16, 'B'));
  // Forty pieces of a sixteenth come to about two and a half times the bound, yet the buffer may
  // not grow past it: the excess is thrown away as it comes, not at the LF.
  EXPECT_LE(input.pending.size(), kMostMessageBytes);
  // "OUTP ON" is the tail of the overlong message and must go with it, since running it would
  // switch the output on by a fragment. The LF after it ends the dropping, so "OUTP?" is the
  // second message kept.
  feed(&input, &fed, "OUTP ON\nOUTP?\n");
  EXPECT_EQ(fed.overruns, 1);
  EXPECT_EQ(fed.messages.back(), "OUTP?");
  EXPECT_EQ(fed.messages.size(), 2u);
}

TEST(ScpiLineInput, TheTerminatorIsNotPartOfTheBound) {
  const std::string exact(kMostMessageBytes, 'A');
  // (the bytes, as the reads bring them; whether the message is kept)
  const struct {
    std::vector<std::string> reads;
    bool kept;
  } cases[] = {
      {{exact + "\r\n"}, true},
      {{exact + "\r", "\n"}, true},            // the CR in one read, its LF in the next
      {{exact, "\r", "\n"}, true},
      {{exact + "B\r\n"}, false},
      {{exact + "\rB\n"}, false},              // a CR inside the message counts
      {{exact + "\r", "B\n"}, false},
      {{exact + "\r\r\n"}, false},
  };
  for (const auto& c : cases) {
    ScpiLineInput input{};
    Fed fed;
    for (const std::string& r : c.reads) feed(&input, &fed, r);
    // A further message shows that the input recovers in both outcomes: it comes second after a
    // kept message and first after a dropped one.
    feed(&input, &fed, "OUTP?\n");
    ASSERT_EQ(fed.messages.size(), c.kept ? 2u : 1u) << c.reads.size();
    EXPECT_EQ(fed.overruns, c.kept ? 0 : 1);
    if (c.kept) {
      EXPECT_EQ(fed.messages[0], exact);
    }
    EXPECT_EQ(fed.messages.back(), "OUTP?");
  }
}

// ---- RPC record marking --------------------------------------------------------

std::string u32(uint32_t v) {
  // Big-endian, as RPC's XDR encoding has it. The brace list makes a string of exactly four
  // characters, zero bytes included; a C string would stop at the first zero.
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

TEST(RpcRecords, FragmentsJoinIntoOneRecordAcrossReads) {
  RpcRecordInput input{};
  // The top bit of a fragment's header marks the last one of a record and the low 31 bits are its
  // length. So "abc", an empty fragment and "de" make one record, "abcde", and "f" is a record of
  // its own.
  const std::string stream = u32(3) + "abc" + u32(0) + u32(0x80000002) + "de" + u32(0x80000001) + "f";
  std::string_view bytes(stream);
  // One byte at a time: the header and the data may arrive in any pieces.
  std::vector<std::string> records;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    std::string_view one = bytes.substr(i, 1);
    // Feeds until More, because one feed gives at most one record. The caller takes the record out
    // and clears it before feeding on, or "f" would be joined to "abcde".
    for (;;) {
      const RpcFeed feed = feedRpcRecord(&input, &one);
      ASSERT_NE(feed, RpcFeed::Broken);
      if (feed == RpcFeed::More) break;
      records.push_back(input.record);
      input.record.clear();
    }
  }
  EXPECT_EQ(records, (std::vector<std::string>{"abcde", "f"}));
}

TEST(RpcRecords, LengthsPastTheBoundsBreakTheStreamBeforeAnyDataArrives) {
  // The header alone must be enough to refuse a stream, before memory is set aside for data that
  // may never come. In the third case the first fragment fills the bound without being the last,
  // so a second of one byte breaks it. Empty fragments add nothing to the length, hence a bound on
  // their number too.
  const std::string cases[] = {
      u32(0xFFFFFFFF),                                   // 2^31 - 1 bytes announced
      u32(0x80000000 | (kMostRecordBytes + 1)),          // one past the record bound
      u32(kMostRecordBytes) + std::string(kMostRecordBytes, 'x') + u32(0x80000001),  // the sum past it
      [] {  // too many fragments, each empty
        std::string s;
        for (int i = 0; i <= kMostRecordFragments; ++i) s += u32(0);
        return s;
      }(),
  };
  for (const std::string& stream : cases) {
    RpcRecordInput input{};
    std::string_view bytes(stream);
    EXPECT_EQ(feedRpcRecord(&input, &bytes), RpcFeed::Broken) << stream.size();
  }
  RpcRecordInput input{};
  // One fragment of exactly the bound, marked as the last, is still a whole record.
  const std::string atBound = u32(0x80000000 | kMostRecordBytes) + std::string(kMostRecordBytes, 'x');
  std::string_view bytes(atBound);
  EXPECT_EQ(feedRpcRecord(&input, &bytes), RpcFeed::Record);
}

// ---- VXI-11 calls ----------------------------------------------------------------

std::string opaque(const std::string& data) {
  // XDR opaque data: the length, the bytes, then zeros up to a multiple of four. "inst0" has 5
  // bytes and gets 3 zeros; 8 bytes get none, which is what the outer "% 4" is for. The length
  // counts the data without the padding.
  return u32(static_cast<uint32_t>(data.size())) + data + std::string((4 - data.size() % 4) % 4, '\0');
}

std::string call(uint32_t xid, uint32_t program, uint32_t version, uint32_t procedure, const std::string& args) {
  // An ONC RPC call header: transaction id, 0 for a call, RPC version 2, program, version and
  // procedure, then credentials and verifier, both of flavour 0 with an empty body.
  return u32(xid) + u32(0) + u32(2) + u32(program) + u32(version) + u32(procedure) + u32(0) + opaque("") + u32(0) +
         opaque("") + args;
}

// Splits a reply into its big-endian words. Reading through unsigned char keeps bytes from 0x80 up
// from being sign-extended into the higher ones; a tail shorter than four bytes is left out.
std::vector<uint32_t> words(const std::string& bytes) {
  std::vector<uint32_t> out;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    out.push_back((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]);
  }
  return out;
}

// Calls answerRpcCall directly, with no sockets: an owner number plays the part of a connection,
// and the fake line takes what the engine sends.
class Vxi11 : public ::testing::Test {
 protected:
  void SetUp() override {
    service.engine = line.engine;
    service.corePort = 40123;
    // Ids start at 1, so the tests can read a takenBack.id of 0 as "no link was taken back".
    service.nextLinkId = 1;
    // A write's message is held for the line, as the server holds it.
    service.holdLink = [](void* context, Vxi11Link* link, std::size_t) {
      return GeneratorOnFakeLine::holdFor(static_cast<GeneratorOnFakeLine*>(context), &link->wait);
    };
    service.holdContext = &line;
  }

  // Makes one core channel call as `owner` and gives the reply's words. An empty reply after a
  // true result means that the call is held, not refused. It is then repeated with the same bytes,
  // for at most 100 turns, so a line that never settles can't hang the test.
  std::vector<uint32_t> core(uint32_t procedure, const std::string& args, int owner = 7) {
    const std::string message = call(99, kVxi11CoreProgram, 1, procedure, args);
    std::string reply;
    EXPECT_TRUE(answerRpcCall(&service, RpcProgram::Core, owner, message, &reply));
    // A reply that waits for the line is given once the line lets the link
    // go on, to the same call again.
    for (int turn = 0; reply.empty() && turn < 100; ++turn) {
      for (Vxi11Link& link : service.links) {
        // Settles just this owner's links with a write under way; those of other connections are
        // left as they are.
        if (link.owner == owner && link.writing) line.settle(&link.wait, &link.scpi);
      }
      EXPECT_TRUE(answerRpcCall(&service, RpcProgram::Core, owner, message, &reply));
    }
    return words(reply);
  }

  int32_t createLink(int owner = 7) {
    // Procedure 10 is create_link: client id, no lock, no lock time-out, device name. Its reply
    // has ten words: six of RPC header, then error, link id, abort port and largest write, which
    // is why the tests look for the error at index 6.
    const std::vector<uint32_t> r = core(10, u32(1) + u32(0) + u32(0) + opaque("inst0"), owner);
    EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(r[6], 0u);  // no error
    return static_cast<int32_t>(r[7]);
  }

  // Declared before the service, which points into it, so the line is destroyed after the service.
  GeneratorOnFakeLine line;
  Vxi11Service service{};
};

// Reply words: xid, REPLY, MSG_ACCEPTED, verifier (2), accept status, results.
TEST_F(Vxi11, PortmapperTellsTheCoreChannelPortOverTcpOnly) {
  std::string reply;
  // Procedure 3 of the portmapper, program 100000 version 2, is GETPORT. Protocol 6 is TCP and 17
  // is UDP; a port of 0 in the answer means "not registered", which is a normal reply and no RPC
  // error.
  const auto getport = [&](uint32_t program, uint32_t version, uint32_t protocol) {
    EXPECT_TRUE(answerRpcCall(&service, RpcProgram::Portmapper, -1,
                              call(5, 100000, 2, 3, u32(program) + u32(version) + u32(protocol) + u32(0)), &reply));
    return words(reply);
  };
  EXPECT_EQ(getport(0x0607AF, 1, 6), (std::vector<uint32_t>{5, 1, 0, 0, 0, 0, 40123}));
  EXPECT_EQ(getport(0x0607AF, 1, 17).back(), 0u);
  EXPECT_EQ(getport(0x0607B0, 1, 6).back(), 0u);  // the abort channel is not served
  EXPECT_EQ(getport(0x0607AF, 2, 6).back(), 0u);
  ASSERT_TRUE(answerRpcCall(&service, RpcProgram::Portmapper, -1, call(6, 100000, 2, 0, ""), &reply));
  EXPECT_EQ(words(reply), (std::vector<uint32_t>{6, 1, 0, 0, 0, 0}));  // NULL
}

TEST_F(Vxi11, OverUdpEachGetportForTheCoreChannelIsGivenTheNextPortOfThePool) {
  CorePortPool pool{};
  pool.count = 3;
  pool.ports[0] = 40123;
  pool.ports[1] = 40124;
  pool.ports[2] = 40125;
  service.corePorts = &pool;
  std::string reply;
  // `over` is the way the question came in, `protocol` the one it asks about. A client may well
  // ask over UDP for a TCP port, and that is the case which moves the pool's turn.
  const auto getport = [&](RpcProgram over, uint32_t protocol) {
    EXPECT_TRUE(answerRpcCall(&service, over, -1,
                              call(5, 100000, 2, 3, u32(0x0607AF) + u32(1) + u32(protocol) + u32(0)), &reply));
    return words(reply).back();
  };
  EXPECT_EQ(getport(RpcProgram::PortmapperOverUdp, 6), 40123u);
  EXPECT_EQ(getport(RpcProgram::PortmapperOverUdp, 6), 40124u);
  // Over TCP, and for what is not mapped, the turn does not move.
  EXPECT_EQ(getport(RpcProgram::Portmapper, 6), 40123u);
  EXPECT_EQ(getport(RpcProgram::PortmapperOverUdp, 17), 0u);
  // A NULL call over UDP must not use up a port either: the next GETPORT still gets the third one,
  // 40125.
  ASSERT_TRUE(answerRpcCall(&service, RpcProgram::PortmapperOverUdp, -1, call(6, 100000, 2, 0, ""), &reply));
  EXPECT_EQ(getport(RpcProgram::PortmapperOverUdp, 6), 40125u);
  EXPECT_EQ(getport(RpcProgram::PortmapperOverUdp, 6), 40123u);  // round again
}

TEST_F(Vxi11, AConnectionsLinksTellWhichTablesTheySpoke) {
  const int32_t scope = createLink(7);
  const int32_t visa = createLink(8);
  EXPECT_EQ(vxi11TablesSpoken(service, 7), 0u);
  // Procedure 11 is device_write: link, I/O time-out, lock time-out, flags, data. Flag 8 is END,
  // which marks the data as the end of a message.
  core(11, u32(static_cast<uint32_t>(scope)) + u32(0) + u32(0) + u32(8) + opaque("IDN-SGLT-PRI?\n"), 7);
  core(11, u32(static_cast<uint32_t>(visa)) + u32(0) + u32(0) + u32(8) + opaque("*IDN?\n"), 8);
  EXPECT_TRUE(isQuietDialectSession(vxi11TablesSpoken(service, 7)));
  EXPECT_FALSE(isQuietDialectSession(vxi11TablesSpoken(service, 8)));
  EXPECT_NE(vxi11TablesSpoken(service, 8), 0u);
  // An owner without links gives 0, the same as one whose links have said nothing yet.
  EXPECT_EQ(vxi11TablesSpoken(service, 9), 0u);
}

TEST_F(Vxi11, ALinkWritesReadsAndEndsItsAnswers) {
  const int32_t link = createLink();
  // The reply to a write gives the error and the number of bytes taken, here all 24 with the LF.
  std::vector<uint32_t> r = core(11, u32(link) + u32(1000) + u32(0) + u32(8) + opaque("OUTP ON;FREQ 1500;*OPC?\n"));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.end()), (std::vector<uint32_t>{0, 24}));
  EXPECT_EQ(line.frames(), (std::vector<std::pair<int, int64_t>>{{1, 2147484}, {1, 3221225}}));
  // A read of two bytes gets "1\n" with END; the next finds nothing.
  r = core(12, u32(link) + u32(100) + u32(1000) + u32(0) + u32(0) + u32(0));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.end()), (std::vector<uint32_t>{0, 4, 2, 0x310A0000}));
  r = core(12, u32(link) + u32(100) + u32(1000) + u32(0) + u32(0) + u32(0));
  EXPECT_EQ(r[6], 15u);  // I/O timeout, at once
  // A write without END waits for the rest of its message.
  core(11, u32(link) + u32(1000) + u32(0) + u32(0) + opaque("SYST:ERR"));
  core(11, u32(link) + u32(1000) + u32(0) + u32(8) + opaque("?"));
  // Three bytes are asked for and more are waiting, so the reason is 1, the count reached, without
  // END. The answer stays queued for the next read: 3 bytes now and 23 then, 26 in all.
  r = core(12, u32(link) + u32(3) + u32(1000) + u32(0) + u32(0) + u32(0));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.begin() + 9), (std::vector<uint32_t>{0, 1, 3}));  // request count
  EXPECT_EQ(r[9], 0x2D343200u);  // "-42" of "-420": the empty read above
  r = core(12, u32(link) + u32(100) + u32(1000) + u32(0) + u32(0) + u32(0));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.begin() + 9), (std::vector<uint32_t>{0, 4, 23}));  // the rest
  // A termination character ends a read where it stands; END only at the
  // answer's end.
  core(11, u32(link) + u32(1000) + u32(0) + u32(8) + opaque("*OPC?;*OPC?\n"));
  // Flag 0x80 says that the termination character counts. The answer is "1;1\n": the first read
  // stops after ";" with reason 2, and the second ends on the LF, which is also the answer's end,
  // so its reason is 2 + 4 = 6.
  r = core(12, u32(link) + u32(100) + u32(1000) + u32(0) + u32(0x80) + u32(';'));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.end()), (std::vector<uint32_t>{0, 2, 2, 0x313B0000}));
  r = core(12, u32(link) + u32(100) + u32(1000) + u32(0) + u32(0x80) + u32('\n'));
  EXPECT_EQ(std::vector<uint32_t>(r.begin() + 6, r.end()), (std::vector<uint32_t>{0, 6, 2, 0x310A0000}));
  // Procedure 23 is destroy_link. Error 4, an invalid link identifier, is what a second one gets.
  EXPECT_EQ(core(23, u32(link))[6], 0u);
  EXPECT_EQ(core(23, u32(link))[6], 4u);  // gone
  EXPECT_TRUE(service.links.empty());
}

TEST_F(Vxi11, LinksAreBoundedAndBelongToTheirConnection) {
  const int32_t mine = createLink(7);
  // Another connection's link is answered with error 4, just like one that does not exist, so a
  // guessed id gives no access to it.
  EXPECT_EQ(core(11, u32(mine) + u32(0) + u32(0) + u32(8) + opaque("*IDN?\n"), 8)[6], 4u);
  // One connection holds half of the links at most.
  for (std::size_t i = 0; i < kMostLinksPerConnection; ++i) createLink(8);
  EXPECT_EQ(core(10, u32(1) + u32(0) + u32(0) + opaque("inst0"), 8)[6], 9u);  // out of resources
  // Starts past the links already made, one by owner 7 and a full share by owner 8. Owner 9 takes
  // up the rest, so that owner 10, with no link of its own, is refused by the total and not by its
  // share.
  for (std::size_t i = 1 + kMostLinksPerConnection; i < kMostLinks; ++i) createLink(9);
  EXPECT_EQ(core(10, u32(1) + u32(0) + u32(0) + opaque("inst0"), 10)[6], 9u);  // none idle
  EXPECT_EQ(service.takenBack.id, 0);
  // What the server needs once a connection has gone: its links are dropped together, and their
  // places can be had again at once.
  dropVxi11Links(&service, 8);
  EXPECT_EQ(service.links.size(), kMostLinks - kMostLinksPerConnection);
  createLink(10);
}

TEST_F(Vxi11, WithEveryLinkMadeANewOneTakesBackTheLinkIdleLongest) {
  service.idle = IdleRule{1000, 100};
  std::vector<int32_t> made;
  for (std::size_t i = 0; i < kMostLinks; ++i) {
    // Link i is made at 10 * i ms, so their ages differ, and its owner is 20 + i % 4, which
    // spreads them over four connections to stay within the share of each.
    service.nowMs = 10 * static_cast<int64_t>(i);
    made.push_back(createLink(20 + static_cast<int>(i) % 4));
  }
  // The second has an answer unread; the first is used again later.
  EXPECT_EQ(core(11, u32(made[1]) + u32(0) + u32(0) + u32(8) + opaque("OUTP?\n"), 21)[6], 0u);
  service.nowMs = 500;
  EXPECT_EQ(core(11, u32(made[0]) + u32(0) + u32(0) + u32(8) + opaque("OUTP?\n"), 20)[6], 0u);
  EXPECT_EQ(core(12, u32(made[0]) + u32(100) + u32(0) + u32(0) + u32(0) + u32(0), 20)[6], 0u);
  // In terms of `made`: made[2], from 20 ms, has been unused for 1010 ms and made[3], from 30 ms,
  // for exactly 1000, while made[4] is at 990. made[0] was used at 500, and made[1] is kept by its
  // unread answer.
  service.nowMs = 1030;  // links 2 to 4 unused for 1000 ms or more, 2 with its answer unread; 1 used since
  EXPECT_EQ(core(10, u32(1) + u32(0) + u32(0) + opaque("inst0"), 30)[6], 0u);
  EXPECT_EQ(service.takenBack.id, made[2]);
  EXPECT_EQ(service.takenBack.owner, 22);
  // Taking a link back and making the new one leave the total at the bound.
  EXPECT_EQ(service.links.size(), kMostLinks);
  // Its owner finds it gone; the others stay.
  EXPECT_EQ(core(11, u32(made[2]) + u32(0) + u32(0) + u32(8) + opaque("OUTP?\n"), 22)[6], 4u);
  // Belongs to the same owner as the link taken back (6 % 4 = 2): the one link is lost, not the
  // whole connection's.
  EXPECT_EQ(core(11, u32(made[6]) + u32(0) + u32(0) + u32(8) + opaque("OUTP?\n"), 22)[6], 0u);
  // The next goes to the oldest of the rest, link 4.
  service.takenBack = TakenBackLink{};
  // The clock still stands at 1030, so made[3] goes at exactly the idle time: the limit itself
  // counts as idle.
  createLink(31);
  EXPECT_EQ(service.takenBack.id, made[3]);
  // Once the rest are in use, a newcomer is refused.
  service.takenBack = TakenBackLink{};
  // By now made[4] would be idle as well, at 1060 ms. The writes below renew the links from there
  // on, and *CLS is no query, so it is the recent use that keeps them and not an unread answer.
  service.nowMs = 1100;
  for (std::size_t i = 4; i < kMostLinks; ++i)
    core(11, u32(made[i]) + u32(0) + u32(0) + u32(8) + opaque("*CLS\n"), 20 + static_cast<int>(i) % 4);
  EXPECT_EQ(core(10, u32(1) + u32(0) + u32(0) + opaque("inst0"), 32)[6], 9u);
  EXPECT_EQ(service.takenBack.id, 0);
}

// ---- who gives up a place for a newcomer -------------------------------------

TEST(IdlePeers, SilentPeersWithoutAnswersAndTricklersAreIdle) {
  // Idle time 1000 ms, piece time 100 ms. An activity holds when the peer was last heard and when
  // its unfinished piece began, -1 for none.
  const IdleRule rule{1000, 100};
  struct Case {
    const char* what;
    PeerActivity activity;
    bool answerPending;
    int64_t now;
    Idleness is;
  };
  // Both limits are inclusive: silence from 5000 counts at 6000, not at 5999. A trickler is judged
  // by the start of its piece, so one heard 10 ms ago is still idle once the piece is 100 ms old.
  // An answer going out protects a silent peer but not a trickler, which could otherwise hold its
  // place by asking and not finishing.
  const Case cases[] = {
      {"heard just now", {5000, -1}, false, 5000, Idleness::Busy},
      {"silent a moment short of the idle time", {5000, -1}, false, 5999, Idleness::Busy},
      {"silent the idle time", {5000, -1}, false, 6000, Idleness::Silent},
      {"silent, its answer still going out", {5000, -1}, true, 9000, Idleness::Busy},
      {"a piece begun a moment short of the piece time", {5050, 5000}, false, 5099, Idleness::Busy},
      {"a piece unfinished the piece time", {5090, 5000}, false, 5100, Idleness::Trickling},
      {"a piece unfinished, its answer going out", {5090, 5000}, true, 5100, Idleness::Trickling},
  };
  for (const Case& c : cases) EXPECT_EQ(idlenessOf(c.activity, c.answerPending, c.now, rule), c.is) << c.what;
  // The time by which idle peers can be compared: a trickler's runs from the start of its piece, a
  // silent peer's from its last bytes.
  EXPECT_EQ(idleSinceMs(PeerActivity{5090, 5000}, Idleness::Trickling), 5000);
  EXPECT_EQ(idleSinceMs(PeerActivity{5090, -1}, Idleness::Silent), 5090);
}

TEST(IdlePeers, APieceStartsWhereItsFirstBytesArriveAndEndsWithTheLastOnes) {
  PeerActivity a = freshPeerActivity(100);
  EXPECT_EQ(a.lastHeardMs, 100);
  EXPECT_EQ(a.pieceStartedMs, -1);
  // The flags say whether these bytes ended a piece and whether they leave one unfinished.
  notePeerBytes(&a, 200, false, true);  // "FREQ 1"
  EXPECT_EQ(a.pieceStartedMs, 200);
  notePeerBytes(&a, 300, false, true);  // "00"
  // More bytes of the same piece renew the last-heard time but not the start; otherwise a peer
  // sending a byte now and then would never count as trickling.
  EXPECT_EQ(a.pieceStartedMs, 200);
  EXPECT_EQ(a.lastHeardMs, 300);
  notePeerBytes(&a, 400, true, true);  // "0\nOUTP": one ended, the next begun
  // The old piece ended and a new one began in the same read, so the start moves on to 400 rather
  // than staying at 200.
  EXPECT_EQ(a.pieceStartedMs, 400);
  notePeerBytes(&a, 500, true, false);  // " ON\n"
  EXPECT_EQ(a.pieceStartedMs, -1);
  EXPECT_EQ(a.lastHeardMs, 500);
}

TEST(IdlePeers, TheTimesComeFromTheEnvironmentInWholeMilliseconds) {
  IdleRule rule = kDefaultIdleRule;
  std::string error;
  ASSERT_TRUE(readIdleRule("", "", &rule, &error));
  EXPECT_EQ(rule.idleMs, 60000);
  EXPECT_EQ(rule.pieceMs, 5000);
  ASSERT_TRUE(readIdleRule("1500", "", &rule, &error));
  EXPECT_EQ(rule.idleMs, 1500);
  EXPECT_EQ(rule.pieceMs, 5000);
  // 86400000 ms is one day, the longest time accepted; the list below has one millisecond more.
  ASSERT_TRUE(readIdleRule("", "86400000", &rule, &error));
  EXPECT_EQ(rule.pieceMs, 86400000);
  // Just plain digits from 1 to the bound pass: a sign, a fraction, an exponent, a leading space
  // or a unit is refused, and so is 9999999999, which would not fit in 32 bits.
  for (const char* bad : {"0", "-5", "1.5", "1e3", "86400001", "9999999999", " 5", "5s"}) {
    EXPECT_FALSE(readIdleRule(bad, "", &rule, &error)) << bad;
    // The error names the variable and quotes its value, so the user can tell which of the two
    // settings was wrong.
    EXPECT_NE(error.find("WAVEDESK_SERVE_IDLE_MS='" + std::string(bad) + "'"), std::string::npos) << error;
    EXPECT_FALSE(readIdleRule("", bad, &rule, &error)) << bad;
    EXPECT_NE(error.find("WAVEDESK_SERVE_PIECE_MS"), std::string::npos) << error;
  }
}

TEST_F(Vxi11, OtherProceduresAreRefusedAndBadCallsGetRpcErrors) {
  const int32_t link = createLink();
  // device_clear, device_trigger, device_readstb: "operation not supported".
  EXPECT_EQ(core(15, u32(link) + u32(0) + u32(0) + u32(0)), (std::vector<uint32_t>{99, 1, 0, 0, 0, 0, 8}));
  // The read-status-byte reply has a status byte after the error, so a word of 0 must follow even
  // when the call is refused; a client would otherwise find its reply cut short.
  EXPECT_EQ(core(13, u32(link) + u32(0) + u32(0) + u32(0)), (std::vector<uint32_t>{99, 1, 0, 0, 0, 0, 8, 0}));
  EXPECT_EQ(core(99, ""), (std::vector<uint32_t>{99, 1, 0, 0, 0, 3}));  // PROC_UNAVAIL
  // Arguments cut short, or an opaque longer than what follows: GARBAGE_ARGS.
  EXPECT_EQ(core(11, u32(link) + u32(0)), (std::vector<uint32_t>{99, 1, 0, 0, 0, 4}));
  // Announces 0xFFFFFFF0 bytes where four follow. The length must be held against what is really
  // there before anything is read or added to it.
  EXPECT_EQ(core(11, u32(link) + u32(0) + u32(0) + u32(8) + u32(0xFFFFFFF0) + "abcd"),
            (std::vector<uint32_t>{99, 1, 0, 0, 0, 4}));
  // Well-formed XDR this time, but a device name of 300 bytes is refused as well.
  EXPECT_EQ(core(10, u32(1) + u32(0) + u32(0) + opaque(std::string(300, 'n'))), (std::vector<uint32_t>{99, 1, 0, 0, 0, 4}));
  std::string reply;
  // The portmapper's program asked for on the core channel: the programs are not interchangeable
  // between the two.
  ASSERT_TRUE(answerRpcCall(&service, RpcProgram::Core, 7, call(1, 100000, 2, 3, ""), &reply));
  EXPECT_EQ(words(reply), (std::vector<uint32_t>{1, 1, 0, 0, 0, 1}));  // PROG_UNAVAIL
  ASSERT_TRUE(answerRpcCall(&service, RpcProgram::Core, 7, call(1, kVxi11CoreProgram, 3, 10, ""), &reply));
  EXPECT_EQ(words(reply), (std::vector<uint32_t>{1, 1, 0, 0, 0, 2, 1, 1}));  // PROG_MISMATCH 1..1
  std::string rpc3 = call(1, kVxi11CoreProgram, 1, 10, "");
  // Byte 11 is the last of the third word, the RPC version, which turns from 2 into 3. The reply
  // is a denial: it has no verifier and ends with the lowest and highest version spoken, 2 and 2.
  rpc3[11] = 3;
  ASSERT_TRUE(answerRpcCall(&service, RpcProgram::Core, 7, rpc3, &reply));
  EXPECT_EQ(words(reply), (std::vector<uint32_t>{1, 1, 1, 0, 2, 2}));  // RPC_MISMATCH
  // No call at all: a reply, a header cut short, credentials past 400 bytes.
  std::string asReply = call(1, kVxi11CoreProgram, 1, 10, "");
  // Byte 7 is the last of the second word, the message type; 1 makes it a reply, which must not be
  // answered.
  asReply[7] = 1;
  const std::string bigAuth = u32(1) + u32(0) + u32(2) + u32(kVxi11CoreProgram) + u32(1) + u32(10) + u32(1) +
                              opaque(std::string(404, 'c')) + u32(0) + opaque("");
  // The explicit length of 4 is needed because the literal begins with a zero byte and would
  // otherwise give an empty string. A false result tells the caller that there is no reply to
  // send, unlike the RPC errors above, which are replies.
  for (const std::string& bad : {asReply, std::string("\0\0\0\1", 4), bigAuth, std::string()}) {
    EXPECT_FALSE(answerRpcCall(&service, RpcProgram::Core, 7, bad, &reply));
  }
  // None of the refused calls got as far as the generator's line.
  EXPECT_TRUE(line.frames().empty());
}

}  // namespace
