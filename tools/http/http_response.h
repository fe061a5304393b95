#pragma once
// HTTP/1.1 responses as bytes on the wire.
#include <string>
#include <vector>

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpResponse {
  int status;
  std::vector<HttpHeader> headers;  // besides Content-Length and Connection
  std::string body;
};

// The reason phrase the status is sent with ("Not Found"); "Error" for one
// the server never sends.
const char* httpStatusText(int status);

// The response whole: its status line, headers, a Content-Length,
// "Connection: close" when `close`, and the body unless `headOnly` (the
// answer to HEAD, which says the length of what GET would send).
std::string httpResponseBytes(const HttpResponse& response, bool close, bool headOnly);

// The head of a response whose body goes on until the connection closes (an
// event stream): no Content-Length, and "Connection: close".
std::string httpStreamHeadBytes(const HttpResponse& response);

// "HTTP/1.1 100 Continue", the go-ahead a client asked for with
// "Expect: 100-continue" before it sends its body.
std::string httpContinueBytes();
