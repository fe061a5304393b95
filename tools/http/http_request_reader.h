#pragma once
// HTTP/1.0 and 1.1 requests read from a connection's bytes as they come,
// within the bounds of http_limits.h: Boost.Beast's parser underneath, fed
// from the event loop, with the request line's own bound in front of it.
// Requests sent one after another on a connection are read in turn.
#include <memory>
#include <string>
#include <string_view>

#include "tools/http/http_request.h"

struct HttpParser;
struct HttpParserDeleter {
  void operator()(HttpParser* parser) const;
};

enum class HttpRead {
  More,     // every byte given is taken; more are needed
  Header,   // the request's header is whole (once per request): look at it, then read on
  Whole,    // the request is whole, in `request`
  Refused,  // the bytes break HTTP or a bound: answer `refusal`, then close
};

struct HttpRequestReader {
  std::unique_ptr<HttpParser, HttpParserDeleter> parser;
  std::string pending;  // bytes come, from `taken` on not yet taken by the parser
  std::size_t taken;
  bool lineChecked;     // the request line is within its bound
  bool versionForm;     // it ends in "HTTP/x.y"
  bool headerTold;
  int refusal;  // 400, 411, 413, 414, 431, 505 with Refused
  HttpRequest request;
};

// Ready for a connection's first request.
void startHttpRequests(HttpRequestReader* reader);

// Takes `bytes` and reads as far as they go. After Header, call again (with
// no new bytes, or more) to read the body; after Whole, startNextHttpRequest
// first. Refused stays refused.
HttpRead readHttpRequest(HttpRequestReader* reader, std::string_view bytes);

// Readies the next request on the connection, keeping the bytes already
// come for it.
void startNextHttpRequest(HttpRequestReader* reader);

// Whether part of a request has come and it is not yet whole (for the idle
// rule: a request not finished in time is a trickler's).
bool httpRequestBegun(const HttpRequestReader& reader);
