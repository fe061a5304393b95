// One connection to the web server, as bytes in and out, over the served
// command sets of a generator whose frames wait in line until the test ends
// them: what each request is answered, what is refused with nothing sent,
// PUT and POST held for the line and answered after it, event streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tools/dialects/served_dialects.h"
#include "tools/web/web_session.h"

namespace {

struct Line {
  std::vector<std::pair<int, int64_t>> frames;  // queued, in order
  uint64_t nextTicket = 1;
  std::vector<uint64_t> waiting;
  std::vector<std::string> identified;
};

uint64_t queueFrame(void* context, int channel, int64_t word) {
  Line* line = static_cast<Line*>(context);
  line->frames.emplace_back(channel, word);
  line->waiting.push_back(line->nextTicket);
  return line->nextTicket++;
}
void awaitFrames(void*) {}
bool answers(void*) { return true; }

class WebSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instrument = Generator{};
    instrument.accumLen = 32;
    instrument.freqStep = computeFreqStep(20000000, 10, 32);
    instrument.resetFreq[0] = 1000;
    instrument.resetFreq[1] = 2000;
    instrument.resetShape[0] = 1;
    instrument.resetShape[1] = 4;
    instrument.portAnswers = answers;
    instrument.queueFrame = queueFrame;
    instrument.awaitFrames = awaitFrames;
    instrument.context = &line;
    resetGenerator(&instrument);
    site = WebSite{};
    site.engine = servedEngine(&instrument);
    site.ourNames = {"localhost", "127.0.0.1"};
    readIdnFields(idnAnswer(instrument.identity), &site.identity);
    site.accumLen = instrument.accumLen;
    site.freqStep = instrument.freqStep;
    site.channels = channelsOf;
    site.identify = identify;
    site.context = this;
    startWebSession(&session);
  }

  static std::vector<WebChannelState> channelsOf(void* context) {
    const Generator& g = static_cast<WebSessionTest*>(context)->instrument;
    std::vector<WebChannelState> channels;
    for (int i = 0; i < kGeneratorChannels; ++i)
      channels.push_back(WebChannelState{g.channels[i].on, g.channels[i].shape, g.channels[i].freq,
                                         generatorChannelFrequency(g, i + 1), true});
    return channels;
  }
  static void identify(void* context, bool on, const std::string& peer, const std::string& agent) {
    static_cast<WebSessionTest*>(context)->line.identified.push_back((on ? "on " : "off ") + peer + " " + agent);
  }
  // A message is held while a frame it queued has not ended, as on the line.
  static bool holdNow(void* context, std::size_t) { return !static_cast<Line*>(context)->waiting.empty(); }
  ScpiHold hold() { return ScpiHold{holdNow, &line}; }

  std::string send(const std::string& bytes) {
    std::string output;
    takeWebBytes(&site, &session, bytes, "127.0.0.1:40000", &output, hold());
    return output;
  }
  // The line sends every waiting frame whole and the held message goes on,
  // until it is answered.
  std::string drain() {
    std::string output;
    for (int turn = 0; turn < 10 && session.phase == WebPhase::Held; ++turn) {
      for (uint64_t ticket : line.waiting) generatorFrameEnded(&instrument, ticket, true);
      line.waiting.clear();
      goOnWeb(&site, &session, "127.0.0.1:40000", &output, hold());
    }
    return output;
  }
  static std::string put(int channel, const std::string& body, const std::string& fields = "") {
    return "PUT /api/channels/" + std::to_string(channel) + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" +
           "Content-Type: application/json\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
  static std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  Line line;
  Generator instrument;
  WebSite site;
  WebSession session;
};

int statusOf(const std::string& output) { return output.size() > 12 ? std::stoi(output.substr(9, 3)) : 0; }
std::string bodyOf(const std::string& output) { return output.substr(output.find("\r\n\r\n") + 4); }

TEST_F(WebSessionTest, AnswersThePageAndTheApiOnOneConnection) {
  const std::string two = "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept-Language: ru\r\n\r\n"
                          "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
  const std::string out = send(two);
  EXPECT_EQ(statusOf(out), 200);
  EXPECT_NE(out.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Security-Policy: default-src 'none'; script-src 'sha256-"), std::string::npos);
  EXPECT_NE(out.find("<html lang=\"ru\">"), std::string::npos);
  const std::size_t second = out.find("HTTP/1.1 200 OK", 10);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(out.find("\"frequency\":1000.0", second), std::string::npos);
  EXPECT_EQ(out.find("Connection: close"), std::string::npos);
  EXPECT_EQ(session.phase, WebPhase::Reading);

  const std::string lxi = send("GET /lxi HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(statusOf(lxi), 301);
  EXPECT_NE(lxi.find("Location: /\r\n"), std::string::npos);
  const std::string id = send("GET /lxi/identification HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(id.find("Content-Type: text/xml"), std::string::npos);
  EXPECT_NE(id.find("<Model>wavedesk-send</Model>"), std::string::npos);
  const std::string head = send("HEAD / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(statusOf(head), 200);
  EXPECT_EQ(bodyOf(head), "");
  EXPECT_EQ(head.find("Content-Length: 0\r\n"), std::string::npos);

  const std::string old = send("GET /api/state HTTP/1.0\r\n\r\n");
  EXPECT_EQ(statusOf(old), 200);
  EXPECT_NE(old.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(session.phase, WebPhase::Closing);
}

TEST_F(WebSessionTest, RefusesWhereNobodyBelongsAndSendsNothing) {
  const std::string big(20000, ' ');
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    const char* says;
  } cases[] = {
      {"a foreign Host", "PUT /api/channels/1 HTTP/1.1\r\nHost: evil.example\r\nContent-Type: application/json\r\n"
                         "Content-Length: 13\r\n\r\n{\"on\": true}",
       421, "Host"},
      {"another site's page", put(1, "{\"on\": true}", "Origin: http://evil.example\r\n"), 403, "another site"},
      {"a form post", "POST /api/scpi HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 17\r\n\r\ncommand=OUTP1+ON",
       415, "application/json"},
      {"no length", "PUT /api/channels/1 HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n\r\n", 411,
       "Content-Length"},
      {"chunked", "PUT /api/channels/1 HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\nc\r\n{\"on\": true}\r\n0\r\n\r\n",
       411, "chunked"},
      {"a body past 16 KiB", put(1, big), 413, "16 KiB"},
      {"a long request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n", 414, "8 KiB"},
      {"long fields", "GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 431, "8 KiB"},
      {"a wrong method", "DELETE /api/channels/1 HTTP/1.1\r\nHost: localhost\r\n\r\n", 405, "method"},
      {"no such channel", put(3, "{\"on\": true}"), 404, "no such page"},
      {"an unknown key", put(1, "{\"on\": true, \"frequncy\": 5}"), 400, "'frequncy' is not a key here"},
      {"out of range", put(1, "{\"on\": true, \"frequency\": \"3 MHz\"}"), 400, "out of range"},
      {"the small m", put(1, "{\"frequency\": \"1 mHz\", \"on\": true}"), 400, "millihertz or megahertz"},
      {"not JSON", put(1, "{on: true}"), 400, "not JSON"},
      {"a command of two lines", post("/api/scpi", "{\"command\": \"OUTP1 ON\\nOUTP2 ON\"}"), 400, "one line"},
      {"no command", post("/api/scpi", "{\"cmd\": \"OUTP1 ON\"}"), 400, "give command"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string out = send(c.bytes);
    EXPECT_EQ(statusOf(out), c.status) << c.what << ": " << out.substr(0, 200);
    EXPECT_NE(bodyOf(out).find(c.says), std::string::npos) << c.what << ": " << bodyOf(out);
    EXPECT_TRUE(line.frames.empty()) << c.what;
    EXPECT_FALSE(instrument.channels[0].on) << c.what;
    if (c.status != 400) {
      EXPECT_EQ(session.phase, WebPhase::Closing) << c.what << ": its body was never read";
    }
  }
  SetUp();
  EXPECT_NE(send("DELETE /api/state HTTP/1.1\r\nHost: localhost\r\n\r\n").find("Allow: GET, HEAD\r\n"),
            std::string::npos);
}

TEST_F(WebSessionTest, AnswersAPutOnceItsFrameWentOut) {
  EXPECT_EQ(statusOf(send(put(1, "{\"on\": true}"))), 0) << "held for the switching on";
  EXPECT_EQ(session.phase, WebPhase::Held);
  ASSERT_EQ(line.frames.size(), 1u);
  // Requests behind the held one wait.
  EXPECT_EQ(send("GET /api/state HTTP/1.1\r\nHost: localhost\r\n\r\n"), "");
  const std::string out = drain();
  EXPECT_EQ(statusOf(out), 200);
  EXPECT_NE(out.find("\"on\":true"), std::string::npos);
  EXPECT_NE(out.find("HTTP/1.1 200", 10), std::string::npos) << "the request behind it answered after it";

  EXPECT_EQ(send(put(1, "{\"frequency\": \"1.5 kHz\", \"waveform\": \"square\"}")), "");
  ASSERT_EQ(line.frames.size(), 2u);
  EXPECT_EQ(line.frames[1], std::make_pair(1, computeTuningWordHz(1500, instrument.freqStep)));
  const std::string set = drain();
  EXPECT_EQ(statusOf(set), 200);
  const double exact = generatorOutputFrequency(instrument, 1500);
  EXPECT_NE(bodyOf(set).find("\"frequency\":1500.0"), std::string::npos);
  EXPECT_NE(bodyOf(set).find("\"output\":" + std::to_string(exact).substr(0, 8)), std::string::npos) << bodyOf(set);
  EXPECT_NE(bodyOf(set).find("\"waveform\":\"square\""), std::string::npos);

  // A frame that did not go out whole is no success.
  send(put(1, "{\"frequency\": 1600}"));
  for (uint64_t ticket : line.waiting) generatorFrameEnded(&instrument, ticket, false);
  line.waiting.clear();
  reportScpiError(&session.scpi, kScpiHardwareError);  // as the server does for the client whose frame failed
  std::string failed;
  goOnWeb(&site, &session, "127.0.0.1:40000", &failed, hold());
  EXPECT_EQ(statusOf(failed), 500);
  EXPECT_NE(bodyOf(failed).find("-240"), std::string::npos);
}

TEST_F(WebSessionTest, RunsScpiAsAClientOfItsOwn) {
  EXPECT_EQ(send(post("/api/scpi", "{\"command\": \"OUTP2 ON;SOUR2:FREQ 1000;*OPC?;SOUR2:FREQ?;*IDN?\"}")), "");
  const std::string out = drain();
  EXPECT_EQ(statusOf(out), 200);
  EXPECT_NE(bodyOf(out).find("{\"answers\":[\"1\",\"1000.00016"), std::string::npos) << bodyOf(out);
  EXPECT_NE(bodyOf(out).find("\"wavedesk,wavedesk-send,0,"), std::string::npos);
  EXPECT_NE(bodyOf(out).find("\"errors\":[]"), std::string::npos);
  const std::string bad = send(post("/api/scpi", "{\"command\": \"SOUR1:FREQ 1e12;*IDN\"}"));
  EXPECT_NE(bodyOf(bad).find("\"answers\":[]"), std::string::npos) << bodyOf(bad);
  EXPECT_NE(bodyOf(bad).find("-222,\\\"Data out of range\\\""), std::string::npos) << bodyOf(bad);
  EXPECT_NE(bodyOf(send(post("/api/scpi", "{\"command\": \"SYST:ERR?\"}"))).find("0,\\\"No error\\\""),
            std::string::npos)
      << "the errors were taken with their command's answer";
}

TEST_F(WebSessionTest, IdentifiesWhoAsks) {
  const std::string out = send(
      "POST /api/identify HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nUser-Agent: Firefox\r\n"
      "Content-Length: 12\r\nExpect: 100-continue\r\n\r\n{\"on\": true}");
  EXPECT_EQ(out.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_NE(out.find("\"identify\":true"), std::string::npos);
  EXPECT_EQ(line.identified, std::vector<std::string>{"on 127.0.0.1:40000 Firefox"});
  EXPECT_TRUE(site.identifyOn);
}

TEST_F(WebSessionTest, StreamsTheStateAtEveryChangeToEightAtOnce) {
  const std::string ask = "GET /api/events HTTP/1.1\r\nHost: localhost\r\n\r\n";
  std::vector<WebSession> streams(kMostEventStreams);
  for (WebSession& s : streams) {
    startWebSession(&s);
    std::string out;
    takeWebBytes(&site, &s, ask, "p", &out, hold());
    EXPECT_NE(out.find("Content-Type: text/event-stream\r\n"), std::string::npos);
    EXPECT_EQ(out.find("Content-Length"), std::string::npos);
    EXPECT_NE(out.find("\r\n\r\nevent: state\ndata: {\""), std::string::npos);
    EXPECT_EQ(s.phase, WebPhase::Streaming);
  }
  const std::string ninth = send(ask);
  EXPECT_EQ(statusOf(ninth), 503);
  EXPECT_NE(ninth.find("Retry-After: 5\r\n"), std::string::npos);
  endWebSession(&site, &streams[0]);
  EXPECT_EQ(statusOf(send(ask)), 200) << "a stream that ended gives its place";

  std::string out;
  sendWebEvent(&streams[1], webStateNow(site), &out);
  EXPECT_EQ(out, "") << "nothing changed";
  instrument.channels[1].freq = 1234;
  sendWebEvent(&streams[1], webStateNow(site), &out);
  EXPECT_NE(out.find("\"frequency\":1234.0"), std::string::npos);
  out.clear();
  sendWebComment(&streams[1], &out);
  EXPECT_EQ(out.substr(0, 2), ": ");
  takeWebBytes(&site, &streams[1], "GET / HTTP/1.1\r\n\r\n", "p", &out, hold());
  EXPECT_EQ(out.find("HTTP"), std::string::npos) << "a stream takes no requests";
}

}  // namespace
