/*
 * Splits a listen address at the colon before the port, taking the brackets off an IPv6 host, and
 * writes host and port only when both parts pass.
 */
#include "tools/send/serve_address.h"

bool splitListenAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error) {
  std::string hostPart, portPart;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *error = "'" + text + "' is not [IPV6]:PORT";
      return false;
    }
    hostPart = text.substr(1, close - 1);
    portPart = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    // First and last colon must be the same one, so a bare ::1:5025 is refused instead of being
    // cut at a guess.
    if (colon == std::string::npos || text.find(':') != colon) {
      *error = "'" + text + "' is not ADDR:PORT (an IPv6 address goes in brackets: [::1]:5025)";
      return false;
    }
    hostPart = text.substr(0, colon);
    portPart = text.substr(colon + 1);
  }
  if (hostPart.empty()) {
    *error = "'" + text + "' has no address (0.0.0.0 is every IPv4 address of this machine)";
    return false;
  }
  uint32_t value = 0;
  // Five digits at most keep value under 100000, far from overflow, before the 65535 test.
  bool digits = !portPart.empty() && portPart.size() <= 5;
  for (char c : portPart) {
    if (c < '0' || c > '9') digits = false;
    if (digits) value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (!digits || value > 65535) {
    *error = "'" + text + "' has no port from 0 to 65535";
    return false;
  }
  *host = hostPart;
  *port = static_cast<uint16_t>(value);
  return true;
}
