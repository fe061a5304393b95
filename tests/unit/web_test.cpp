// The web page and its API without a socket: JSON bodies read whole, a
// channel's change checked whole in the command line's words, the routes,
// who may ask, the state and the identification, the page in two languages.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tools/common/frequency_text.h"
#include "tools/dialects/frequency_check.h"
#include "tools/web/channel_change.h"
#include "tools/web/cp1251_text.h"
#include "tools/web/json_fields.h"
#include "tools/web/lxi_identification.h"
#include "tools/web/page_assets.h"
#include "tools/web/web_guard.h"
#include "tools/web/web_page.h"
#include "tools/web/web_routes.h"
#include "tools/web/web_state.h"
#include "tools/web/web_texts.h"

namespace {

// The panel's defaults: a 20 MHz clock, 10 cycles a step, a 32-bit word.
const double kStep = computeFreqStep(20000000, 10, 32);

std::string commandLineWords(const std::string& text) {
  double hz = 0;
  std::string error;
  if (!frequencyArgument("frequency", text, &hz, &error)) return error;
  checkFrequencyInRange("frequency", hz, 32, kStep, &error);
  return error;
}

TEST(JsonFields, TakesOneObjectOfPlainValuesEachKeyOnce) {
  std::vector<JsonField> fields;
  std::string error;
  ASSERT_TRUE(readJsonFields(R"({"a": "x", "b": 1.50e3, "c": true, "d": null, "e": [1, {"f": 2}], "g": 12})", &fields,
                             &error))
      << error;
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0].kind, JsonKind::String);
  EXPECT_EQ(fields[1].text, "1.50e3");  // the number as written, for the frequency reader
  EXPECT_TRUE(fields[2].flag);
  EXPECT_EQ(fields[3].kind, JsonKind::Null);
  EXPECT_EQ(fields[4].kind, JsonKind::Nested);
  EXPECT_EQ(fields[5].text, "12");
  EXPECT_EQ(fields[5].key, "g");  // the key after a nested value is the top object's

  struct Bad {
    const char* body;
    const char* says;
  } bad[] = {
      {"", "not JSON"},
      {"{\"a\": 1", "not JSON"},
      {"{\"a\": 1} x", "not JSON"},
      {"[1]", "not a JSON object"},
      {"\"a\"", "not a JSON object"},
      {"5", "not a JSON object"},
      {"{\"a\": 1, \"a\": 2}", "'a' is given twice"},
      {"{\"a\": \"\xff\"}", "not JSON"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(readJsonFields(b.body, &fields, &error)) << b.body;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.body << ": " << error;
  }
}

TEST(ChannelChange, ReadsFrequenciesAsTheCommandLineDoes) {
  struct Good {
    const char* body;
    double hz;
  } good[] = {
      {R"({"frequency": "1.5 kHz"})", 1500},  {R"({"frequency": 1500})", 1500},
      {R"({"frequency": "$5DC"})", 1500},      {R"({"frequency": "%10111011100"})", 1500},
      {R"({"frequency": 1.5e3})", 1500},       {R"({"frequency": ".5"})", 0.5},
      {R"({"frequency": "1.5 MHz"})", 1500000},  {R"({"frequency": " 1000 Hz "})", 1000},
      {R"({"frequency": 0.1})", 0.1},          {R"({"frequency": "1.001M"})", 1001000},
  };
  for (const Good& g : good) {
    ChannelChange change{};
    std::string error;
    ASSERT_TRUE(readChannelChange(g.body, 32, kStep, &change, &error)) << g.body << ": " << error;
    EXPECT_TRUE(change.setsFrequency);
    EXPECT_EQ(change.hz, g.hz) << g.body;  // exactly: 0.1 is the binary64 nearest 0.1
    EXPECT_FALSE(change.setsOn || change.setsShape);
  }
  // A refused frequency says what the command line says of the same text.
  for (const char* text : {"1.5 mHz", "1.5 m", "1e9", "-5", "12 parsecs", "0x10", "1,5", "", "$"}) {
    ChannelChange change{};
    std::string error;
    EXPECT_FALSE(readChannelChange(std::string(R"({"frequency": ")") + text + "\"}", 32, kStep, &change, &error))
        << text;
    EXPECT_EQ(error, commandLineWords(text)) << text;
  }
}

TEST(ChannelChange, RefusesTheWholeBodyForAnyWrongPartAndNamesIt) {
  struct Bad {
    const char* body;
    const char* says;
  } bad[] = {
      {R"({"frequency": 1500, "freq": 1})", "'freq' is not a key here: give frequency, on or waveform"},
      {R"({"on": true, "frequency": "1.5 mHz"})", "could be millihertz or megahertz"},
      {R"({"on": "yes"})", "'on' must be true or false, not a string"},
      {R"({"on": 1})", "'on' must be true or false, not a number"},
      {R"({"waveform": "sawtooth", "on": true})", "waveform 'sawtooth' is none of sine, triangle, ramp and square"},
      {R"({"waveform": 2})", "'waveform' must be a string, not a number"},
      {R"({"frequency": true})", "'frequency' must be a number of hertz or a text"},
      {R"({"frequency": [1500]})", "not an object or array"},
      {R"({"frequency": 1e999})", "too large"},
      {R"({"on": true, "on": false})", "'on' is given twice"},
      {R"([{"on": true}])", "not a JSON object"},
  };
  for (const Bad& b : bad) {
    ChannelChange change{true, 42, true, true, true, 3};
    std::string error;
    EXPECT_FALSE(readChannelChange(b.body, 32, kStep, &change, &error)) << b.body;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.body << ": " << error;
    EXPECT_EQ(change.hz, 42) << "a refused body changes nothing: " << b.body;
  }
  ChannelChange change{};
  std::string error;
  ASSERT_TRUE(readChannelChange(R"({"waveform": "ramp", "on": false})", 32, kStep, &change, &error));
  EXPECT_TRUE(change.setsShape && change.setsOn && !change.on && !change.setsFrequency);
  EXPECT_EQ(change.shape, 3);
  ASSERT_TRUE(readChannelChange("{}", 32, kStep, &change, &error));
  EXPECT_FALSE(change.setsShape || change.setsOn || change.setsFrequency);
}

TEST(ChannelChange, RunsAsOneScpiMessageAnsweredAfterItsFrames) {
  const ChannelChange frequency{true, 1500, false, false, false, 0};
  const ChannelChange onAt{true, 0.1, true, true, false, 0};
  const ChannelChange off{true, 1500, true, false, true, 4};
  const ChannelChange on{false, 0, true, true, false, 0};
  EXPECT_EQ(channelChangeMessage(frequency, 1, false), "SOUR1:FREQ 1500;*OPC?");
  EXPECT_EQ(channelChangeMessage(onAt, 2, false), "SOUR2:FREQ 0.1;:OUTP2 ON;*OPC?");
  EXPECT_EQ(channelChangeMessage(onAt, 2, true), "SOUR2:FREQ 0.1;*OPC?");  // on already: one frame
  EXPECT_EQ(channelChangeMessage(off, 1, true), "SOUR1:FUNC SQU;:OUTP1 OFF;:SOUR1:FREQ 1500;*OPC?");
  EXPECT_EQ(channelChangeMessage(on, 1, true), "OUTP1 ON;*OPC?");
  EXPECT_EQ(channelChangeMessage(ChannelChange{}, 1, true), "*OPC?");
}

TEST(WebRoutes, KnowsItsPathsAndMethodsAndNothingElse) {
  struct Case {
    const char* method;
    const char* path;
    WebRoute route;
    int status;
    const char* allow;
    bool writes;
    int channel;
  } cases[] = {
      {"GET", "/", WebRoute::Page, 0, "", false, 0},
      {"HEAD", "/", WebRoute::Page, 0, "", false, 0},
      {"GET", "/lxi", WebRoute::LxiWelcome, 0, "", false, 0},
      {"GET", "/lxi/identification", WebRoute::Identification, 0, "", false, 0},
      {"GET", "/api/state", WebRoute::State, 0, "", false, 0},
      {"PUT", "/api/channels/1", WebRoute::Channel, 0, "", true, 1},
      {"PUT", "/api/channels/2", WebRoute::Channel, 0, "", true, 2},
      {"POST", "/api/scpi", WebRoute::Scpi, 0, "", true, 0},
      {"POST", "/api/identify", WebRoute::Identify, 0, "", true, 0},
      {"GET", "/api/events", WebRoute::Events, 0, "", false, 0},
      {"PUT", "/api/channels/3", WebRoute::None, 404, "", false, 0},
      {"PUT", "/api/channels/0", WebRoute::None, 404, "", false, 0},
      {"PUT", "/api/channels/01", WebRoute::None, 404, "", false, 0},
      {"PUT", "/api/channels/", WebRoute::None, 404, "", false, 0},
      {"GET", "/favicon.ico", WebRoute::None, 404, "", false, 0},
      {"GET", "/index.html", WebRoute::None, 404, "", false, 0},
      {"GET", "/../etc/passwd", WebRoute::None, 404, "", false, 0},
      {"GET", "/api/state/", WebRoute::None, 404, "", false, 0},
      {"POST", "/", WebRoute::None, 405, "GET, HEAD", false, 0},
      {"DELETE", "/api/channels/1", WebRoute::None, 405, "PUT", false, 0},
      {"GET", "/api/channels/1", WebRoute::None, 405, "PUT", false, 0},
      {"GET", "/api/scpi", WebRoute::None, 405, "POST", false, 0},
      {"HEAD", "/api/events", WebRoute::None, 405, "GET", false, 0},
      {"OPTIONS", "/api/state", WebRoute::None, 405, "GET, HEAD", false, 0},
      {"get", "/", WebRoute::None, 405, "GET, HEAD", false, 0},  // methods are case-sensitive
  };
  for (const Case& c : cases) {
    const WebRouteMatch m = findWebRoute(c.method, c.path);
    EXPECT_EQ(m.route, c.route) << c.method << " " << c.path;
    EXPECT_EQ(m.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(m.allow, c.allow) << c.method << " " << c.path;
    EXPECT_EQ(m.writes, c.writes) << c.method << " " << c.path;
    EXPECT_EQ(m.channel, c.channel) << c.method << " " << c.path;
  }
  EXPECT_TRUE(findWebRoute("HEAD", "/api/state").headOnly);
  EXPECT_FALSE(findWebRoute("GET", "/api/state").headOnly);
}

TEST(WebGuard, RefusesForeignHostsOriginsAndBodiesBeforeAnythingIsDone) {
  const std::vector<std::string> ours = {"localhost", "127.0.0.1"};
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    int version;
    const char* host;
    const char* origin;  // nullptr: none sent
    const char* type;
    int status;
  } cases[] = {
      {"the page", "GET", "/", 11, "127.0.0.1:8080", nullptr, "", 0},
      {"a write from the page", "PUT", "/api/channels/1", 11, "127.0.0.1:8080", "http://127.0.0.1:8080",
       "application/json", 0},
      {"a write from curl", "POST", "/api/scpi", 11, "localhost", nullptr, "application/json; charset=utf-8", 0},
      {"a rebound name", "GET", "/api/state", 11, "evil.example:8080", nullptr, "", 421},
      {"a rebound name on a write", "PUT", "/api/channels/1", 11, "evil.example", "http://evil.example",
       "application/json", 421},
      {"another site's page", "PUT", "/api/channels/1", 11, "127.0.0.1:8080", "http://evil.example",
       "application/json", 403},
      {"another port's page", "POST", "/api/scpi", 11, "127.0.0.1:8080", "http://127.0.0.1:9090",
       "application/json", 403},
      {"a sandboxed page", "POST", "/api/identify", 11, "127.0.0.1", "null", "application/json", 403},
      {"another site's event stream", "GET", "/api/events", 11, "127.0.0.1", "http://evil.example", "", 403},
      {"a form post", "POST", "/api/scpi", 11, "127.0.0.1", nullptr, "application/x-www-form-urlencoded", 415},
      {"a text/plain post", "PUT", "/api/channels/2", 11, "127.0.0.1", nullptr, "text/plain", 415},
      {"no type", "PUT", "/api/channels/2", 11, "127.0.0.1", nullptr, "", 415},
      {"no such path", "GET", "/nothing", 11, "127.0.0.1", nullptr, "", 404},
      {"a wrong method", "DELETE", "/api/state", 11, "127.0.0.1", nullptr, "", 405},
      {"HTTP/1.0 without Host", "GET", "/", 10, "", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    HttpRequest r{};
    r.method = c.method;
    r.target = c.path;
    r.version = c.version;
    r.host = c.host;
    r.hasOrigin = c.origin != nullptr;
    r.origin = c.origin ? c.origin : "";
    r.contentType = c.type;
    const WebRefusal refusal = webRefusal(r, findWebRoute(r.method, c.path), ours);
    EXPECT_EQ(refusal.status, c.status) << c.what;
    EXPECT_EQ(refusal.message.empty(), c.status == 0) << c.what;
  }
}

InstrumentIdentity identity() {
  InstrumentIdentity id{};
  readIdnFields("wavedesk,wavedesk-send,0,0.11", &id);
  id.hostName = "bench<pc>";
  id.addresses = {"192.168.1.20", "fe80::1"};
  id.macAddresses = {"00:11:22:33:44:55"};
  id.resources = visaResources("192.168.1.20", 5025, true);
  return id;
}

TEST(Identity, ReadsTheIdnAndWritesTheLxiIdentification) {
  const InstrumentIdentity id = identity();
  EXPECT_EQ(id.manufacturer, "wavedesk");
  EXPECT_EQ(id.model, "wavedesk-send");
  EXPECT_EQ(id.serial, "0");
  EXPECT_EQ(id.version, "0.11");
  InstrumentIdentity shortOne{};
  readIdnFields("maker,model", &shortOne);
  EXPECT_EQ(shortOne.model, "model");
  EXPECT_EQ(shortOne.serial, "");
  readIdnFields("a,b,c,d,e", &shortOne);
  EXPECT_EQ(shortOne.version, "d,e");  // the version is the rest
  EXPECT_EQ(visaResources("::1", 5025, false), std::vector<std::string>{"TCPIP::[::1]::5025::SOCKET"});

  const std::string xml = lxiIdentificationXml(id);
  EXPECT_NE(xml.find("<LXIDevice xmlns=\"http://lxistandard.org/schemas/InstrumentIdentification/2.0\">"),
            std::string::npos);
  for (const char* part :
       {"<Manufacturer>wavedesk</Manufacturer>", "<Model>wavedesk-send</Model>", "<SerialNumber>0</SerialNumber>",
        "<FirmwareRevision>0.11</FirmwareRevision>", "<Interface InterfaceType=\"LXI\" IPType=\"IPv4\">",
        "<InstrumentAddressString>TCPIP::192.168.1.20::5025::SOCKET</InstrumentAddressString>",
        "<InstrumentAddressString>TCPIP::192.168.1.20::INSTR</InstrumentAddressString>",
        "<Hostname>bench&lt;pc&gt;</Hostname>", "<IPAddress>192.168.1.20</IPAddress>",
        "<MACAddress>00:11:22:33:44:55</MACAddress>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  EXPECT_EQ(xml.find("LXIVersion"), std::string::npos);  // no conformance is claimed
}

TEST(WebState, GivesEachChannelAndTheIdentityAsJson) {
  const double asked = 1500;
  const double exact = static_cast<double>(computeTuningWordHz(asked, kStep)) * kStep;
  WebState state{identity(), true, {{true, 2, asked, exact, true}, {false, 9, 2000, 2000, false}}};
  const std::string json = webStateJson(state);
  EXPECT_NE(json.find(R"("channels":[{"channel":1,"frequency":1500.0,"lastFrameWhole":true,"on":true,"output":)" +
                      frequencyText(exact) + R"(,"waveform":"triangle"})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("waveform":"sine")"), std::string::npos) << "an unknown shape is shown as the panel takes it";
  EXPECT_NE(json.find(R"("identify":true)"), std::string::npos);
  EXPECT_NE(json.find(R"("resources":["TCPIP::192.168.1.20::5025::SOCKET","TCPIP::192.168.1.20::INSTR"])"),
            std::string::npos);
  EXPECT_NE(json.find(R"("localName":"")"), std::string::npos);
  EXPECT_EQ(webErrorJson("a \"b\"\n"), R"({"error":"a \"b\"\n"})");
  EXPECT_EQ(webScpiJson({"1"}, {"-222,\"Data out of range\""}),
            R"({"answers":["1"],"errors":["-222,\"Data out of range\""]})");
}

TEST(WebTexts, ChoosesTheLanguageByAcceptLanguage) {
  struct Case {
    const char* field;
    WebLanguage language;
  } cases[] = {
      {"", WebLanguage::English},
      {"ru", WebLanguage::Russian},
      {"ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7", WebLanguage::Russian},
      {"en-US,en;q=0.9,ru;q=0.8", WebLanguage::English},
      {"en;q=0.5, ru;q=0.6", WebLanguage::Russian},
      {"ru,en", WebLanguage::Russian},
      {"en,ru", WebLanguage::English},
      {"RU-ru", WebLanguage::Russian},
      {"ru;q=0", WebLanguage::English},
      {"de-DE,de;q=0.9", WebLanguage::English},
      {"rus", WebLanguage::English},
      {"*;q=0.9, ru;q=0.8", WebLanguage::English},
  };
  for (const Case& c : cases) EXPECT_EQ(webLanguageFor(c.field), c.language) << c.field;
  EXPECT_EQ(cp1251ToUtf8("\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC 1 \xA8\xB8\x85\x98"), "Установить 1 Ёё…?");
}

// Every {{key}} of the page and every texts.key of its script has its text
// in both languages; the Russian page uses the panel's own words.
TEST(WebPage, FillsEveryPlaceInBothLanguages) {
  const std::string script(kPageScript, kPageScriptSize);
  std::vector<std::string> keys = {"generator1", "generator2"};  // texts["generator" + number]
  const std::regex used(R"(texts\.([A-Za-z0-9]+))");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), used); it != std::sregex_iterator(); ++it)
    keys.push_back((*it)[1]);
  for (WebLanguage language : {WebLanguage::English, WebLanguage::Russian}) {
    const std::string page = webPageHtml(language);
    EXPECT_EQ(page.find("{{"), std::string::npos) << page.substr(page.find("{{"), 40);
    for (const std::string& key : keys) EXPECT_NE(webText(language, key), key) << key;
  }
  const std::string ru = webPageHtml(WebLanguage::Russian);
  EXPECT_NE(ru.find("<html lang=\"ru\">"), std::string::npos);
  for (const char* panels : {"Установить", "Частота, Гц", "Меандр", "Пила"}) EXPECT_NE(ru.find(panels), std::string::npos) << panels;
  EXPECT_NE(ru.find("\"on\":\"Вкл.\""), std::string::npos) << "the script's texts";
  EXPECT_NE(webPageHtml(WebLanguage::English).find(">Set</button>"), std::string::npos);
}

TEST(WebPage, AllowsOnlyItsOwnStyleScriptAndInstrument) {
  const std::string policy = webPagePolicy();
  EXPECT_NE(policy.find(std::string("script-src '") + kPageScriptHash + "'"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos);
  EXPECT_TRUE(std::regex_match(std::string(kPageCssHash), std::regex("sha256-[A-Za-z0-9+/]{43}=")));
  // The script and style go into the page unchanged, so their hashes hold.
  const std::string page = webPageHtml(WebLanguage::English);
  EXPECT_NE(page.find("<script>" + std::string(kPageScript, kPageScriptSize) + "</script>"), std::string::npos);
  EXPECT_NE(page.find("<style>" + std::string(kPageCss, kPageCssSize) + "</style>"), std::string::npos);
  EXPECT_EQ(page.find("http://", page.find("<body")), std::string::npos) << "nothing outside the instrument";
  for (WebContent content : {WebContent::Page, WebContent::Json, WebContent::Xml, WebContent::EventStream}) {
    bool nosniff = false, noStore = false, policyHeader = false;
    for (const HttpHeader& h : webHeaders(content)) {
      nosniff |= h.name == "X-Content-Type-Options" && h.value == "nosniff";
      noStore |= h.name == "Cache-Control" && h.value == "no-store";
      policyHeader |= h.name == "Content-Security-Policy";
      EXPECT_EQ(h.name.find("Access-Control"), std::string::npos);
    }
    EXPECT_TRUE(nosniff && noStore && policyHeader);
  }
}

}  // namespace
