#pragma once
// The web server's routes, one table: a path (or a path with the channel's
// number at its end), the methods it takes, and what it is. Anything else
// is 404, a known path asked with another method 405; nothing reads the
// file system.
#include <string>

enum class WebRoute {
  None,            // 404
  Page,            // GET /
  LxiWelcome,      // GET /lxi: to /
  Identification,  // GET /lxi/identification
  State,           // GET /api/state
  Channel,         // PUT /api/channels/N
  Scpi,            // POST /api/scpi
  Identify,        // POST /api/identify
  Events,          // GET /api/events
};

struct WebRouteMatch {
  WebRoute route;
  int channel;        // Channel: 1 or 2
  int status;         // 0, 404 or 405
  std::string allow;  // with 405: the methods the path takes ("GET, HEAD")
  bool writes;        // a write: JSON in, the Origin and Content-Type checked
  bool headOnly;      // HEAD: GET's answer without its body
};

WebRouteMatch findWebRoute(const std::string& method, const std::string& path);
