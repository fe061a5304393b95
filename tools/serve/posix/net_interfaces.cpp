/*
 * Lists the addresses of the interfaces that are up, walking the list from getifaddrs. On Linux a
 * first pass gathers hardware addresses, which come as entries of their own, and the second joins
 * them to the IP entries by interface name. Elsewhere the hardware addresses stay empty.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <netpacket/packet.h>
#endif

#include <cstdio>
#include <map>

#include "tools/serve/net_interfaces.h"

namespace {

std::string macText(const unsigned char* bytes, int length) {
  bool any = false;
  std::string text;
  for (int i = 0; i < length; ++i) {
    // Room for a colon, two hex digits and the terminator.
    char part[4];
    std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", bytes[i]);
    text += part;
    any |= bytes[i] != 0;
  }
  return any ? text : std::string();  // loopback's is all zeros: none
}

}  // namespace

std::string netHostName() {
  // The zeroed last byte is not offered to gethostname, so a name cut short still ends.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::vector<NetInterfaceAddress> netInterfaceAddresses() {
  std::vector<NetInterfaceAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  std::map<std::string, std::string> macs;  // by interface name
#ifdef __linux__
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
    const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    macs[a->ifa_name] = macText(link->sll_addr, link->sll_halen);
  }
#endif
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_UP) == 0) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[NI_MAXHOST];
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (::getnameinfo(a->ifa_addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    std::string address = text;
    // "fe80::1%eth0" becomes "fe80::1"; without a '%', find gives npos and the whole text stays.
    address = address.substr(0, address.find('%'));  // a link-local address's zone is the machine's own business
    // A name with no entry in `macs` gives an empty string.
    found.push_back(NetInterfaceAddress{address, macs[a->ifa_name]});
  }
  ::freeifaddrs(list);
  return found;
}
