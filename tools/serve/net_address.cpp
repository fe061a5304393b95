// The part of the socket seam that the BSD sockets of POSIX and Winsock
// spell alike: an address's text and its port. Linked into the program with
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

#include "tools/serve/net_socket.h"

namespace {

const sockaddr* asSockaddr(const NetAddress& a) { return reinterpret_cast<const sockaddr*>(a.bytes); }

}  // namespace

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
