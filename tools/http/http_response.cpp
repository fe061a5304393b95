/*
 * Builds responses by plain appending: one private helper writes the status line and the caller's
 * headers, and the public functions add the framing headers and the blank line that ends the head.
 */
#include "tools/http/http_response.h"

namespace {

struct StatusText {
  int status;
  const char* text;
};

// The statuses the server sends (RFC 9110's phrases).
constexpr StatusText kStatusTexts[] = {
    {100, "Continue"},
    {200, "OK"},
    {301, "Moved Permanently"},
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {411, "Length Required"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {421, "Misdirected Request"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {503, "Service Unavailable"},
    {505, "HTTP Version Not Supported"},
};

// Leaves the head open, without its blank line, so that the caller can still add framing headers.
std::string head(const HttpResponse& response) {
  std::string bytes = "HTTP/1.1 " + std::to_string(response.status) + " " + httpStatusText(response.status) + "\r\n";
  for (const HttpHeader& h : response.headers) bytes += h.name + ": " + h.value + "\r\n";
  return bytes;
}

}  // namespace

const char* httpStatusText(int status) {
  for (const StatusText& s : kStatusTexts) {
    if (s.status == status) return s.text;
  }
  return "Error";
}

std::string httpResponseBytes(const HttpResponse& response, bool close, bool headOnly) {
  std::string bytes = head(response);
  // Counted from the body even when it is then left out: a 5-byte body gives 5 either way.
  bytes += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  if (close) bytes += "Connection: close\r\n";
  bytes += "\r\n";
  if (!headOnly) bytes += response.body;
  return bytes;
}

std::string httpStreamHeadBytes(const HttpResponse& response) { return head(response) + "Connection: close\r\n\r\n"; }

// No headers, just the blank line: the real response follows later on the same connection.
std::string httpContinueBytes() { return "HTTP/1.1 100 Continue\r\n\r\n"; }
