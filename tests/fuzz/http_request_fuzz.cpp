// The web server's request reader on arbitrary bytes, as a connection would
// bring them: the same bytes fed whole and in pieces of the size the first
// byte picks must read as the same requests, and end in the same refusal
// (a header broken before its end is seen may be refused only once more
// bytes show it, so one reading may still wait where the other refused); a refusal
// is one of those the server answers; a whole request's body is within its
// bound and as long as its Content-Length; what the reader holds stays
// within the request line's and header's bounds. Each request header then
// goes through the routes and the guard, and each body through the JSON and
// channel-change readers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/http/http_limits.h"
#include "tools/http/http_request_reader.h"
#include "tools/web/channel_change.h"
#include "tools/web/web_guard.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "http_request: %s\n", what);
  std::abort();
}

// What a run read: each request's method, target and body, then the refusal.
std::vector<std::string> readAll(std::string_view bytes, std::size_t piece) {
  std::vector<std::string> read;
  HttpRequestReader reader{};
  startHttpRequests(&reader);
  const std::vector<std::string> ours = {"localhost", "127.0.0.1"};
  while (true) {
    const std::string_view now = bytes.substr(0, piece);
    bytes.remove_prefix(now.size());
    HttpRead r = readHttpRequest(&reader, now);
    while (r == HttpRead::Header || r == HttpRead::Whole) {
      if (r == HttpRead::Header) {
        webRefusal(reader.request, findWebRoute(reader.request.method, httpRequestPath(reader.request)), ours);
      } else {
        const HttpRequest& q = reader.request;
        if (q.body.size() > kMostBodyBytes) fail("a body past its bound");
        if (q.body.size() != q.length) fail("a body not as long as its Content-Length");
        ChannelChange change{};
        std::string error;
        if (!readChannelChange(q.body, 32, 0.004656612873077393, &change, &error) && error.empty())
          fail("a refused change without a reason");
        read.push_back(q.method + " " + q.target + " " + std::to_string(q.version) + " " + q.body);
        startNextHttpRequest(&reader);
      }
      r = readHttpRequest(&reader, "");
    }
    if (reader.pending.size() - reader.taken > kMostRequestLineBytes + kMostHeaderBytes + 8 + piece) fail("held past the bounds");
    if (r == HttpRead::Refused) {
      const int s = reader.refusal;
      if (s != 400 && s != 411 && s != 413 && s != 414 && s != 431 && s != 505) fail("an unknown refusal");
      read.push_back("refused " + std::to_string(s));
      return read;
    }
    if (bytes.empty()) {
      read.push_back("more");
      return read;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> pieces = readAll(bytes, piece);
  std::vector<std::string> whole = readAll(bytes, bytes.size() + 1);
  const bool waits = pieces.back() == "more" || whole.back() == "more";
  if (waits) {
    pieces.pop_back();
    whole.pop_back();
  }
  if (pieces != whole) fail("pieces read otherwise than the whole");
  return 0;
}
