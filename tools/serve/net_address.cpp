// The piece of the socket seam that the BSD sockets of POSIX and Winsock
// spell alike: the address to listen on, an address's text and its port. Linked into the program with
// either layer (posix/, win32/).
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

#include "tools/serve/net_socket.h"

namespace {

const sockaddr* asSockaddr(const NetAddress& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }

// The addresses getaddrinfo gives for the text, numeric only or looked up.
addrinfo* lookUp(const std::string& host, uint16_t port, bool numericOnly) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_flags = AI_PASSIVE | (numericOnly ? AI_NUMERICHOST : 0);
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return nullptr;
  return found;
}

}  // namespace

bool netListenAddress(const std::string& host, uint16_t port, NetAddress* address, std::string* reason) {
  addrinfo* found = lookUp(host, port, true);
  if (found == nullptr) found = lookUp(host, port, false);
  if (found == nullptr) {
    *reason = "no address this system has, nor a host name it can look up";
    return false;
  }
  // IPv4 first: a name such as localhost often gives ::1 first, where
  // clients that know only IPv4 (and every VXI-11 portmapper call) ask for
  // 127.0.0.1.
  const addrinfo* chosen = found;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
  }
  const bool fits = chosen->ai_addrlen <= sizeof address->bytes;
  if (fits) {
    std::memset(address, 0, sizeof *address);
    std::memcpy(address->bytes, chosen->ai_addr, chosen->ai_addrlen);
    address->length = static_cast<int>(chosen->ai_addrlen);
  } else {
    *reason = "an address longer than this program keeps";
  }
  freeaddrinfo(found);
  return fits;
}

std::string netAddressText(const NetAddress& address) {
  char host[NI_MAXHOST];
  if (getnameinfo(asSockaddr(address), static_cast<socklen_t>(address.length), host, sizeof host, nullptr, 0,
                  NI_NUMERICHOST) != 0)
    return "?";
  const std::string port = std::to_string(netAddressPort(address));
  return asSockaddr(address)->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : host + (":" + port);
}

uint16_t netAddressPort(const NetAddress& address) {
  if (asSockaddr(address)->sa_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(address.bytes)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(address.bytes)->sin_port);
}

void netSetAddressPort(NetAddress* address, uint16_t port) {
  if (asSockaddr(*address)->sa_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(address->bytes)->sin6_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in*>(address->bytes)->sin_port = htons(port);
  }
}
