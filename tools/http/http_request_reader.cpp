#include "tools/http/http_request_reader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <algorithm>
#include <cstdint>

#include "tools/http/http_limits.h"

namespace http = boost::beast::http;

struct HttpParser {
  http::request_parser<http::string_body> beast;
};

void HttpParserDeleter::operator()(HttpParser* parser) const { delete parser; }

namespace {

std::string fieldOf(const http::request<http::string_body>& message, http::field name) {
  const auto at = message.find(name);
  return at == message.end() ? std::string() : std::string(at->value());
}

bool hasToken(const std::string& value, const char* token) {
  std::string lower;
  for (char c : value) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.find(token) != std::string::npos;
}

// The parser took `used` bytes more. They are dropped from the front once
// they are half of what is held, so that many requests come at once cost
// no more than one pass over them.
void takePending(HttpRequestReader* reader, std::size_t used) {
  reader->taken += used;
  if (reader->taken == reader->pending.size() || reader->taken > reader->pending.size() / 2) {
    reader->pending.erase(0, reader->taken);
    reader->taken = 0;
  }
}

HttpRead refuse(HttpRequestReader* reader, int status) {
  reader->refusal = status;
  reader->pending.clear();
  reader->taken = 0;
  return HttpRead::Refused;
}

// The request line within its bound; the header's bound is then that line
// and kMostHeaderBytes of fields after it.
HttpRead checkRequestLine(HttpRequestReader* reader) {
  std::string& pending = reader->pending;
  std::size_t start = reader->taken;  // empty lines before a request are skipped, as RFC 9112 allows
  while (start < pending.size() && (pending[start] == '\r' || pending[start] == '\n')) ++start;
  takePending(reader, start - reader->taken);
  start = reader->taken;
  const std::size_t end = pending.find('\n', start);
  if (end == std::string::npos)
    return pending.size() - start > kMostRequestLineBytes + 1 ? refuse(reader, 414) : HttpRead::More;
  const std::size_t lf = end - start;
  const std::size_t line = lf > 0 && pending[end - 1] == '\r' ? lf - 1 : lf;
  if (line > kMostRequestLineBytes) return refuse(reader, 414);
  reader->lineChecked = true;
  // "... HTTP/2.0" is a version this server does not speak (505); "GET /a b" no request at all (400).
  const std::string text = pending.substr(start, line);
  const std::string last = text.substr(text.rfind(' ') + 1);
  reader->versionForm = std::count(text.begin(), text.end(), ' ') == 2 && last.size() == 8 &&
                        last.compare(0, 5, "HTTP/") == 0 && last[6] == '.';
  reader->parser->beast.header_limit(static_cast<std::uint32_t>(lf + 1 + kMostHeaderBytes + 2));
  return HttpRead::Header;  // not yet: the caller reads on
}

// The header is whole: what the request says, and the refusals that need
// no more than the header.
HttpRead takeHeader(HttpRequestReader* reader) {
  const auto& beast = reader->parser->beast;
  const auto& message = beast.get();
  HttpRequest& r = reader->request;
  r.method = std::string(message.method_string());
  r.target = std::string(message.target());
  r.version = static_cast<int>(message.version());
  if (r.version != 10 && r.version != 11) return refuse(reader, 505);
  if (message.count(http::field::host) > 1 || (r.version == 11 && message.count(http::field::host) == 0))
    return refuse(reader, 400);
  r.host = fieldOf(message, http::field::host);
  r.hasOrigin = message.count(http::field::origin) > 0;
  r.origin = fieldOf(message, http::field::origin);
  r.contentType = fieldOf(message, http::field::content_type);
  r.acceptLanguage = fieldOf(message, http::field::accept_language);
  r.userAgent = fieldOf(message, http::field::user_agent);
  r.keepAlive = message.keep_alive();
  r.expectContinue = hasToken(fieldOf(message, http::field::expect), "100-continue");
  r.hasLength = beast.content_length().has_value();
  r.length = r.hasLength ? *beast.content_length() : 0;
  const bool carriesBody = r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
  if (beast.chunked() || message.count(http::field::transfer_encoding) > 0 || (carriesBody && !r.hasLength))
    return refuse(reader, 411);
  if (r.length > kMostBodyBytes) return refuse(reader, 413);
  return HttpRead::Header;
}

}  // namespace

void startHttpRequests(HttpRequestReader* reader) {
  reader->pending.clear();
  reader->taken = 0;
  startNextHttpRequest(reader);
}

void startNextHttpRequest(HttpRequestReader* reader) {
  reader->parser.reset(new HttpParser);
  auto& beast = reader->parser->beast;
  beast.eager(false);  // stop once the header is whole, to look at it
  beast.body_limit(UINT64_MAX);  // the body's bound is checked on the header (413)
  reader->lineChecked = false;
  reader->headerTold = false;
  reader->refusal = 0;
  reader->request = HttpRequest{};
}

HttpRead readHttpRequest(HttpRequestReader* reader, std::string_view bytes) {
  if (reader->refusal != 0) return HttpRead::Refused;
  reader->pending.append(bytes.data(), bytes.size());
  if (!reader->lineChecked) {
    const HttpRead line = checkRequestLine(reader);
    if (line != HttpRead::Header) return line;
  }
  auto& beast = reader->parser->beast;
  while (!beast.is_done()) {
    boost::beast::error_code ec;
    std::string& pending = reader->pending;
    const std::size_t left = pending.size() - reader->taken;
    const std::size_t used = beast.put(boost::asio::buffer(pending.data() + reader->taken, left), ec);
    takePending(reader, used);
    if (ec == http::error::need_more) return HttpRead::More;
    if (ec == http::error::header_limit) return refuse(reader, 431);
    if (ec == http::error::bad_version) return refuse(reader, reader->versionForm ? 505 : 400);
    if (ec) return refuse(reader, 400);
    if (beast.is_header_done() && !reader->headerTold) {
      reader->headerTold = true;
      beast.eager(true);  // the body in one go from here
      return takeHeader(reader);
    }
    if (used == 0 && !beast.is_done()) return HttpRead::More;
  }
  reader->request.body = beast.get().body();
  return HttpRead::Whole;
}

bool httpRequestBegun(const HttpRequestReader& reader) {
  if (reader.refusal != 0) return false;
  return reader.pending.size() > reader.taken || (reader.parser && reader.parser->beast.got_some() && !reader.parser->beast.is_done());
}
