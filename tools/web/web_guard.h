#pragma once
// Who may ask, decided on a request's header before its body is read: the
// Host must be the instrument's (421), the path known (404) and asked with
// its method (405), an Origin the page's own (403), a write's body JSON
// (415). Nothing is done for a refused request.
#include <string>
#include <vector>

#include "tools/http/http_request.h"
#include "tools/web/web_routes.h"

struct WebRefusal {
  int status;           // 0: none
  std::string message;  // for the answer's {"error": ...}
};

// `ourNames` are the names and addresses a Host may give: localhost, this
// machine's names, the addresses it serves on.
WebRefusal webRefusal(const HttpRequest& request, const WebRouteMatch& route, const std::vector<std::string>& ourNames);

// The words of an answer refused while reading (414, 431, 413, 411, 400,
// 505) or by the guard.
std::string webRefusalMessage(int status);
