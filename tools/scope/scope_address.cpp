/*
 * Sorts an address text into a transport by testing its forms in a fixed order, the prefixes
 * before the general host forms. Hosts and ports are checked for their form only; nothing is
 * looked up. The result is built in a local ScopeAddress and copied out on success, so a refused
 * text leaves the caller's address as it was.
 */
#include "tools/scope/scope_address.h"

namespace {

bool portNumber(const std::string& text, uint16_t* port) {
  // Five digits at most keep the value within 99999, so it cannot overflow before the range check
  // below.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

bool hostName(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    // The colon and % admit IPv6 addresses, with a zone such as fe80::1%eth0.
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == ':' || c == '%';
    if (!fits) return false;
  }
  return true;
}

bool refuse(const std::string& text, std::string* error) {
  *error = "--scope '" + text + "' is no address: give HOST:PORT (raw SCPI socket), HOST or vxi11://HOST (VXI-11), "
           "/dev/usbtmc0 (USBTMC) or a VISA resource";
  return false;
}

}  // namespace

bool parseScopeAddress(const std::string& text, ScopeAddress* address, std::string* error) {
  ScopeAddress a;
  a.text = text;
  const std::string vxi11 = "vxi11://";
  if (text.compare(0, vxi11.size(), vxi11) == 0) {
    a.transport = ScopeTransport::Vxi11;
    a.host = text.substr(vxi11.size());
    if (!a.host.empty() && a.host.back() == '/') a.host.pop_back();
    if (!hostName(a.host)) return refuse(text, error);
  } else if (text.compare(0, 5, "/dev/") == 0) {
    a.transport = ScopeTransport::Usbtmc;
    a.device = text;
  } else if (text.find("::") != std::string::npos && text.find('[') == std::string::npos &&
             (text.compare(0, 3, "USB") == 0 || text.compare(0, 5, "TCPIP") == 0 || text.compare(0, 4, "GPIB") == 0 ||
              text.compare(0, 4, "ASRL") == 0)) {
    a.transport = ScopeTransport::Visa;
    a.device = text;
  } else if (!text.empty() && text[0] == '[') {
    // For [fe80::1]:5025 the bracket closes at 8, the host is the 7 characters from 1 and the port
    // starts at 10. The transport stays at its default, RawSocket.
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':' ||
        !portNumber(text.substr(close + 2), &a.port) || !hostName(text.substr(1, close - 1)))
      return refuse(text, error);
    a.host = text.substr(1, close - 1);
  } else {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
      a.transport = ScopeTransport::Vxi11;
      a.host = text;
      if (!hostName(a.host)) return refuse(text, error);
    } else {
      // A second colon is refused, since an IPv6 address without brackets could not be told from
      // its port.
      if (text.find(':', colon + 1) != std::string::npos || !portNumber(text.substr(colon + 1), &a.port) ||
          !hostName(text.substr(0, colon)))
        return refuse(text, error);
      a.host = text.substr(0, colon);
    }
  }
  *address = a;
  return true;
}
