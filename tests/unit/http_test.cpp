// HTTP's wire format for the web page: requests read within their bounds,
// whole or byte by byte, one after another; responses and event streams;
// who may ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/http/event_stream.h"
#include "tools/http/http_limits.h"
#include "tools/http/http_origin.h"
#include "tools/http/http_request_reader.h"
#include "tools/http/http_response.h"

namespace {

// Reads `bytes` as given in one piece, or a byte at a time: Whole (0) or the
// refusal, with the request read.
int readAll(const std::string& bytes, bool byteByByte, HttpRequest* request = nullptr) {
  // A fresh reader for each call, so nothing of one case's bytes or refusal carries over to the
  // next.
  HttpRequestReader reader{};
  startHttpRequests(&reader);
  std::size_t at = 0;
  // Starting from More makes the first pass feed bytes.
  HttpRead r = HttpRead::More;
  while (true) {
    std::string_view piece;
    // After Header the reader is called with an empty piece: the head is complete, and it goes on
    // with what it already holds before asking for more. Feeding bytes here would hide a reader
    // that fails to do so.
    if (r != HttpRead::Header) {
      // The input ran out while the reader still wanted more. -1 matches no expected status, so an
      // unfinished request fails its case and the loop ends.
      if (at == bytes.size()) return -1;  // never whole
      // In one piece, the first pass takes everything, so a second More ends at the check above.
      const std::size_t n = byteByByte ? 1 : bytes.size();
      piece = std::string_view(bytes).substr(at, n);
      at += piece.size();
    }
    r = readHttpRequest(&reader, piece);
    if (r == HttpRead::Refused) return reader.refusal;
    if (r == HttpRead::Whole) {
      // Copied out, since the reader ends with this function.
      if (request != nullptr) *request = reader.request;
      return 0;
    }
  }
}

// The fields must each bring their own line end; the last one added here is the empty line that
// closes the head.
std::string get(const std::string& target, const std::string& fields = "Host: 127.0.0.1\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + fields + "\r\n";
}

TEST(HttpRequestReader, RefusesPastEachBoundAndBrokenRequestsWithTheirStatus) {
  // Sized so that "GET ", the target and " HTTP/1.1" fill the bound exactly: those fixed parts
  // take 13 bytes, leaving 8192 - 13 = 8179 for the target. Replacing the first letter with "/"
  // keeps that length; putting "/" in front makes it one byte too long.
  const std::string line(kMostRequestLineBytes - std::string("GET  HTTP/1.1").size(), 'a');
  // One such field together with Host stays about 20 bytes under the bound, and two of them go
  // well past it.
  const std::string field = "X-Pad: " + std::string(kMostHeaderBytes - 40, 'p') + "\r\n";
  const std::string json = "Host: h\r\nContent-Type: application/json\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    // Some refusals must come early. The endless request line has no line end, and the body past
    // 16 KiB is announced but not sent, so a reader that waited for the rest would give -1 instead
    // of 414 or 413.
    int status;  // 0: read whole
  } cases[] = {
      {"a plain GET", get("/"), 0},
      {"a request line of 8 KiB exactly", get("/" + line.substr(1)), 0},
      {"a request line a byte longer", get("/" + line), 414},
      {"a request line that never ends", std::string(kMostRequestLineBytes + 10, 'G'), 414},
      {"fields just within 8 KiB", get("/", "Host: h\r\n" + field), 0},
      {"fields past 8 KiB", get("/", "Host: h\r\n" + field + field), 431},
      {"a body of 16 KiB", "PUT /x HTTP/1.1\r\n" + json + "Content-Length: 16384\r\n\r\n" + std::string(16384, '{'), 0},
      {"a body past 16 KiB", "PUT /x HTTP/1.1\r\n" + json + "Content-Length: 16385\r\n\r\n", 413},
      {"a body without a length", "POST /x HTTP/1.1\r\n" + json + "\r\n", 411},
      {"a chunked body", "POST /x HTTP/1.1\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 411},
      {"a PUT with no body", "PUT /x HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", 0},
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Host fields", get("/", "Host: a\r\nHost: b\r\n"), 400},
      {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 0},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
      {"no version", "GET /\r\nHost: h\r\n\r\n", 400},
      {"a space in the target", "GET /a b HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"a field without a colon", get("/", "Host: h\r\nbroken\r\n"), 400},
      {"two lengths that differ", "PUT /x HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"a length that is no number", "PUT /x HTTP/1.1\r\nHost: h\r\nContent-Length: 1x\r\n\r\na", 400},
      {"an empty line before it", "\r\n" + get("/"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.bytes, false), c.status) << c.what;
    // Splitting after each byte puts a break inside every line end, field name and number, and the
    // outcome must not depend on where the pieces break.
    EXPECT_EQ(readAll(c.bytes, true), c.status) << c.what << ", a byte at a time";
  }
}

// Values are kept as sent, with the capital letter in Host and the blank inside the body;
// comparing without regard to case is left to the origin checks. Only httpRequestPath cuts off the
// query.
TEST(HttpRequestReader, TellsWhatTheGuardsAndRoutesLookAt) {
  HttpRequest r;
  ASSERT_EQ(readAll("PUT /api/channels/1?x=1 HTTP/1.1\r\nHost: Bench:8080\r\nOrigin: http://bench:8080\r\n"
                    "Content-Type: application/json\r\nAccept-Language: ru-RU,ru;q=0.9\r\n"
                    "Expect: 100-continue\r\nContent-Length: 13\r\n\r\n{\"on\": true }",
                    false, &r),
            0);
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.target, "/api/channels/1?x=1");
  EXPECT_EQ(httpRequestPath(r), "/api/channels/1");
  // Major and minor digits together: 11 for HTTP/1.1.
  EXPECT_EQ(r.version, 11);
  EXPECT_EQ(r.host, "Bench:8080");
  EXPECT_TRUE(r.hasOrigin);
  EXPECT_EQ(r.origin, "http://bench:8080");
  EXPECT_EQ(r.contentType, "application/json");
  EXPECT_EQ(r.acceptLanguage, "ru-RU,ru;q=0.9");
  EXPECT_TRUE(r.expectContinue);
  EXPECT_TRUE(r.keepAlive);
  EXPECT_EQ(r.body, "{\"on\": true }");

  // HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes it unless told to keep
  // it. The word after Connection is matched in any case.
  struct Keep {
    std::string bytes;
    bool keepAlive;
  } keeps[] = {
      {get("/"), true},
      {get("/", "Host: h\r\nConnection: close\r\n"), false},
      {get("/", "Host: h\r\nConnection: Close\r\n"), false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const Keep& k : keeps) {
    ASSERT_EQ(readAll(k.bytes, false, &r), 0) << k.bytes;
    EXPECT_EQ(r.keepAlive, k.keepAlive) << k.bytes;
    // A missing Origin is told by the flag, not by an empty string.
    EXPECT_FALSE(r.hasOrigin);
  }
}

// One piece holds two whole requests and the start of a third. The bytes beyond the first stay in
// the reader, and startNextHttpRequest must come between requests; after it, calls with an empty
// piece read on from what is held. Header comes before Whole even for a GET without a body.
TEST(HttpRequestReader, ReadsRequestsOneAfterAnotherAndTellsOfOneBegun) {
  HttpRequestReader reader{};
  startHttpRequests(&reader);
  EXPECT_FALSE(httpRequestBegun(reader));
  const std::string two = "PUT /a HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\nab" + get("/b") + "GET /c";
  EXPECT_EQ(readHttpRequest(&reader, two), HttpRead::Header);
  EXPECT_EQ(readHttpRequest(&reader, ""), HttpRead::Whole);
  EXPECT_EQ(reader.request.body, "ab");
  startNextHttpRequest(&reader);
  EXPECT_EQ(readHttpRequest(&reader, ""), HttpRead::Header);
  EXPECT_EQ(readHttpRequest(&reader, ""), HttpRead::Whole);
  EXPECT_EQ(reader.request.target, "/b");
  startNextHttpRequest(&reader);
  EXPECT_EQ(readHttpRequest(&reader, ""), HttpRead::More);
  EXPECT_TRUE(httpRequestBegun(reader));  // "GET /c" and no more: a trickler, if it stays so
  // The line end after Host closes only that field. The head is complete with the empty line that
  // follows.
  EXPECT_EQ(readHttpRequest(&reader, " HTTP/1.1\r\nHost: h\r\n"), HttpRead::More);
  EXPECT_EQ(readHttpRequest(&reader, "\r\n"), HttpRead::Header);
  EXPECT_EQ(readHttpRequest(&reader, ""), HttpRead::Whole);
  EXPECT_EQ(reader.request.target, "/c");
  // A request read whole no longer counts as begun, even before startNextHttpRequest.
  EXPECT_FALSE(httpRequestBegun(reader));
}

TEST(HttpRequestReader, StaysRefusedAndHoldsNothingOfARefusedRequest) {
  HttpRequestReader reader{};
  startHttpRequests(&reader);
  EXPECT_EQ(readHttpRequest(&reader, std::string(kMostRequestLineBytes + 2, 'x')), HttpRead::Refused);
  EXPECT_EQ(reader.refusal, 414);
  // All the bytes held are marked as taken, so none of them is left to be read as a request.
  EXPECT_EQ(reader.pending.size(), reader.taken);
  // A refusal is final for this reader: a well-formed request after it is not read, since where
  // the refused one ends is unknown.
  EXPECT_EQ(readHttpRequest(&reader, get("/")), HttpRead::Refused);
  EXPECT_FALSE(httpRequestBegun(reader));
}

TEST(HttpResponse, WritesLengthCloseAndHeadAsAsked) {
  const HttpResponse r{404, {{"Content-Type", "text/plain"}}, "no such page"};
  EXPECT_EQ(httpResponseBytes(r, false, false),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nno such page");
  // Without the body the length is still 12, as an answer to HEAD must tell the size that GET
  // would send.
  EXPECT_EQ(httpResponseBytes(r, true, true),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 12\r\nConnection: close\r\n\r\n");
  // A stream has no length known in advance, so none is written, and the end of the connection
  // marks its end.
  EXPECT_EQ(httpStreamHeadBytes(HttpResponse{200, {{"Content-Type", "text/event-stream"}}, ""}),
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
  for (int status : {400, 403, 405, 411, 413, 414, 415, 421, 431, 503}) EXPECT_STRNE(httpStatusText(status), "Error");
}

TEST(EventStream, PutsEachLineOfTheDataOnADataLine) {
  EXPECT_EQ(eventStreamEvent("state", "{\"a\":1}"), "event: state\ndata: {\"a\":1}\n\n");
  // A line feed, a carriage return and the pair of them each end one line. Taking the pair as two
  // would put an empty data line between b and c. The blank line at the end is what makes the
  // browser deliver the event.
  EXPECT_EQ(eventStreamEvent("state", "a\nb\r\nc\rd"), "event: state\ndata: a\ndata: b\ndata: c\ndata: d\n\n");
  // A line that starts with a colon is ignored by the browser, so it can keep a quiet stream
  // alive.
  EXPECT_EQ(eventStreamComment("still here"), ": still here\n\n");
}

TEST(HttpOrigin, TakesOnlyOurHostsAndThePagesOwnOrigin) {
  // Bare names and addresses, without ports or the brackets that IPv6 needs in a Host field.
  const std::vector<std::string> ours = {"localhost", "benchpc", "127.0.0.1", "192.168.1.20", "::1"};
  struct Host {
    const char* field;
    bool ours;
  } hosts[] = {
      {"localhost", true},       {"LOCALHOST:8080", true},  {"benchpc.", true},        {"127.0.0.1:80", true},
      {"[::1]:8080", true},      {"[::1]", true},           {"192.168.1.20", true},    {"evil.example", false},
      {"127.0.0.2", false},      {"localhost.evil", false}, {"", false},              {"localhost:http", false},
      {"[::1", false},           {"local host", false},     {"127.0.0.1:99999", false}, {"benchpc@evil", false},
  };
  // Case, one final dot and a valid port do not matter, but the rest must match whole:
  // "localhost.evil" fails although it starts with one of our names, and so does a port that is no
  // number or is above 65535.
  for (const Host& h : hosts) EXPECT_EQ(httpHostIsOurs(h.field, ours), h.ours) << h.field;

  struct Origin {
    const char* origin;
    const char* host;
    bool same;
  } origins[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://Bench", "bench:80", true},
      {"http://bench:80", "bench", true},
      {"http://[::1]:8080", "[::1]:8080", true},
      {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
      {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1", false},
      {"null", "127.0.0.1", false},
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
      {"", "127.0.0.1", false},
  };
  for (const Origin& o : origins) EXPECT_EQ(httpOriginIsHosts(o.origin, o.host), o.same) << o.origin;

  for (const char* json : {"application/json", "Application/JSON", "application/json; charset=utf-8", " application/json "})
    EXPECT_TRUE(httpIsJson(json)) << json;
  // The type is compared whole, up to any semicolon, so "application/jsonx" does not pass as a
  // longer "application/json". The plain text and two form types are those an HTML form can send
  // to another site without asking first.
  for (const char* other : {"", "text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
                            "application/jsonx", "application/json-seq"})
    EXPECT_FALSE(httpIsJson(other)) << other;
}

}  // namespace
