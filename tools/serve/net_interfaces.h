#pragma once
// Seam of the server: this machine's name and the addresses of its
// interfaces, for the names a web page's Host may give and the identity the
// page shows. POSIX (getifaddrs) and Windows (Winsock's interface list, the
// IP Helper's adapters looked up at run time) define these.
#include <string>
#include <vector>

struct NetInterfaceAddress {
  std::string address;  // "192.168.1.20", "fe80::1" (no zone)
  std::string mac;      // "00:11:22:33:44:55"; "" where the system does not tell it
};

// The machine's host name; "" when the system gives none.
std::string netHostName();

// The IPv4 and IPv6 addresses of the interfaces that are up, loopback's
// included.
std::vector<NetInterfaceAddress> netInterfaceAddresses();
