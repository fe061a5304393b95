#pragma once
// One HTTP request as the server reads it: what the routes and the guards
// look at, nothing else.
#include <cstdint>
#include <string>

struct HttpRequest {
  std::string method;  // as sent: "GET", "PUT"
  std::string target;  // "/api/state", query included
  int version;         // 10 or 11
  std::string host;    // the Host field; empty when none was sent
  bool hasOrigin;
  std::string origin;
  std::string contentType;
  std::string acceptLanguage;
  std::string userAgent;  // who asks, for the server's own lines
  bool keepAlive;       // HTTP/1.1 unless "Connection: close"; 1.0 only with "keep-alive"
  bool expectContinue;  // "Expect: 100-continue": the client waits for a go-ahead
  bool hasLength;       // a Content-Length was sent
  uint64_t length;
  std::string body;
};

// The path of the target, without its query ("/lxi/identification").
std::string httpRequestPath(const HttpRequest& request);
