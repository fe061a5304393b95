/*
 * Judges a request by its parsed header and matched route, and words the refusal. webRefusal
 * settles on one status and takes its text from webRefusalMessage, which also covers the statuses
 * that arise while a request is being read.
 */
#include "tools/web/web_guard.h"

#include "tools/http/http_limits.h"
#include "tools/http/http_origin.h"

std::string webRefusalMessage(int status) {
  switch (status) {
    case 400: return "the request is not HTTP as this server reads it";
    case 403: return "the request comes from another site's page";
    case 404: return "no such page here";
    case 405: return "this path does not take that method";
    case 411: return "a body needs a Content-Length (chunked bodies are not taken)";
    case 413: return "the body is longer than " + std::to_string(kMostBodyBytes / 1024) + " KiB";
    case 414: return "the request line is longer than " + std::to_string(kMostRequestLineBytes / 1024) + " KiB";
    case 415: return "a write takes Content-Type: application/json";
    case 421: return "the Host names no address or name of this instrument";
    case 431: return "the header fields are longer than " + std::to_string(kMostHeaderBytes / 1024) + " KiB";
    case 505: return "only HTTP/1.0 and HTTP/1.1 are spoken here";
    default: break;
  }
  return "refused";
}

WebRefusal webRefusal(const HttpRequest& request, const WebRouteMatch& route, const std::vector<std::string>& ourNames) {
  // The checks form a chain and the first that fails gives the status: a write with a foreign
  // Origin and the wrong Content-Type gets 403, not 415. The Host comes first because the Origin
  // is compared with it, which proves nothing until the Host is known to be ours.
  int status = 0;
  // An HTTP/1.0 request may leave Host out: it cannot be rebound, it names nothing.
  if (!(request.version == 10 && request.host.empty()) && !httpHostIsOurs(request.host, ourNames)) status = 421;
  else if (route.status != 0) status = route.status;
  else if (request.hasOrigin && !httpOriginIsHosts(request.origin, request.host)) status = 403;
  else if (route.writes && !httpIsJson(request.contentType)) status = 415;
  return WebRefusal{status, status == 0 ? std::string() : webRefusalMessage(status)};
}
