/*
 * Decides from header text alone whether a request is meant for this server and comes from its own
 * page. Host fields and origins both pass through splitHttpHost, which lowers the case and checks
 * the characters, so the comparisons after it are plain equality. A field that does not parse
 * counts as no match, and outputs are written only on success.
 */
#include "tools/http/http_origin.h"

namespace {

std::string lower(const std::string& text) {
  std::string out;
  for (char c : text) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// Five digits at most keep the value within 99999, so it cannot overflow before the range check;
// "00080" reads as 80.
bool readPort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  *port = value;
  return true;
}

}  // namespace

bool splitHttpHost(const std::string& field, std::string* host, int* port) {
  std::string name;
  std::string rest;
  if (!field.empty() && field[0] == '[') {
    const std::size_t close = field.find(']');
    if (close == std::string::npos || close == 1) return false;
    name = field.substr(1, close - 1);
    for (char c : name) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
        return false;
    }
    rest = field.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
  } else {
    // An IPv6 address without brackets fails here: "::1" has its first colon at 0, which leaves an
    // empty name. "bench:" fails later, as its port is empty.
    const std::size_t colon = field.find(':');
    name = field.substr(0, colon);
    if (colon != std::string::npos) rest = field.substr(colon);
    if (name.empty()) return false;
    for (char c : name) {
      if (!isHostCharacter(c)) return false;
    }
  }
  int p = 0;
  if (!rest.empty() && !readPort(rest.substr(1), &p)) return false;
  *host = lower(name);
  *port = p;
  return true;
}

bool httpHostIsOurs(const std::string& field, const std::vector<std::string>& names) {
  std::string host;
  int port = 0;
  if (!splitHttpHost(field, &host, &port)) return false;
  // The length check keeps a lone "." from becoming an empty name.
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  for (const std::string& name : names) {
    std::string ours = lower(name);
    if (ours.size() > 1 && ours.back() == '.') ours.pop_back();
    if (host == ours) return true;
  }
  return false;
}

bool httpOriginIsHosts(const std::string& origin, const std::string& hostField) {
  const std::string scheme = "http://";
  if (lower(origin.substr(0, scheme.size())) != scheme) return false;
  std::string originHost, host;
  int originPort = 0, port = 0;
  if (!splitHttpHost(origin.substr(scheme.size()), &originHost, &originPort)) return false;
  if (!splitHttpHost(hostField, &host, &port)) return false;
  return originHost == host && (originPort == 0 ? 80 : originPort) == (port == 0 ? 80 : port);
}

bool httpIsJson(const std::string& contentType) {
  std::string type = lower(contentType.substr(0, contentType.find(';')));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  while (!type.empty() && (type[0] == ' ' || type[0] == '\t')) type.erase(0, 1);
  return type == "application/json";
}
