/*
 * Cuts the target at its first "?" or "#", if any.
 */
#include "tools/http/http_request.h"

std::string httpRequestPath(const HttpRequest& request) {
  const std::size_t query = request.target.find_first_of("?#");
  return request.target.substr(0, query);
}
