/*
 * Matches a method and path against one table of rows. The path is compared first and the method
 * second, which is what separates a 404 from a 405. A match that fails keeps the route None and
 * the channel 0.
 */
#include "tools/web/web_routes.h"

#include "tools/dialects/generator.h"

namespace {

struct RouteRow {
  const char* path;  // ending in "/": the channel's number follows
  const char* method;
  WebRoute route;
};

const RouteRow kRoutes[] = {
    {"/", "GET", WebRoute::Page},
    {"/lxi", "GET", WebRoute::LxiWelcome},
    {"/lxi/identification", "GET", WebRoute::Identification},
    {"/api/state", "GET", WebRoute::State},
    {"/api/channels/", "PUT", WebRoute::Channel},
    {"/api/scpi", "POST", WebRoute::Scpi},
    {"/api/identify", "POST", WebRoute::Identify},
    {"/api/events", "GET", WebRoute::Events},
};

// "/api/channels/2" for the row "/api/channels/": 2; 0 for any other.
int channelOf(const std::string& rowPath, const std::string& path) {
  if (path.compare(0, rowPath.size(), rowPath) != 0) return 0;
  const std::string number = path.substr(rowPath.size());
  // The text is compared with each number's plain form instead of being parsed, so "", "02", "2/"
  // and "2x" all give 0.
  for (int n = 1; n <= kGeneratorChannels; ++n) {
    if (number == std::to_string(n)) return n;
  }
  return 0;
}

}  // namespace

WebRouteMatch findWebRoute(const std::string& method, const std::string& path) {
  WebRouteMatch match{WebRoute::None, 0, 404, "", false, false};
  for (const RouteRow& row : kRoutes) {
    const std::string rowPath = row.path;
    // The page's own "/" also ends in a slash; the size test keeps it an exact path.
    const bool numbered = rowPath.size() > 1 && rowPath.back() == '/';
    const int channel = numbered ? channelOf(rowPath, path) : 0;
    if (numbered ? channel == 0 : path != rowPath) continue;
    const std::string rowMethod = row.method;
    // HEAD is GET's, but for an event stream, which has no end to leave out.
    const bool head = method == "HEAD" && rowMethod == "GET" && row.route != WebRoute::Events;
    // The first row with this path settles the answer, so a second row for the same path with
    // another method would not be reached.
    if (method != rowMethod && !head) {
      match.status = 405;
      match.allow = rowMethod == "GET" && row.route != WebRoute::Events ? "GET, HEAD" : rowMethod;
      return match;
    }
    return WebRouteMatch{row.route, channel, 0, "", rowMethod != "GET", head};
  }
  return match;
}
