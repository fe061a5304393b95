#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <vector>

#include "tools/serve/net_interfaces.h"

namespace {

std::string addressText(const sockaddr* address, int length) {
  char text[NI_MAXHOST];
  if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return std::string();
  const std::string whole = text;
  return whole.substr(0, whole.find('%'));
}

// An address not yet found, and no unspecified one (an interface without an address).
void add(std::vector<NetInterfaceAddress>* found, const std::string& text) {
  if (text.empty() || text == "0.0.0.0" || text == "::") return;
  for (const NetInterfaceAddress& f : *found) {
    if (f.address == text) return;
  }
  found->push_back(NetInterfaceAddress{text, ""});
}

// The IPv4 addresses' MACs from the IP Helper, which the program does not
// import: looked up at run time, and none where it cannot be had.
void addMacs(std::vector<NetInterfaceAddress>* found) {
  HMODULE helper = LoadLibraryA("iphlpapi.dll");
  if (helper == nullptr) return;
  typedef DWORD(WINAPI * GetAdaptersInfoFn)(PIP_ADAPTER_INFO, PULONG);
  GetAdaptersInfoFn getAdaptersInfo =
      reinterpret_cast<GetAdaptersInfoFn>(reinterpret_cast<void*>(GetProcAddress(helper, "GetAdaptersInfo")));
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  if (getAdaptersInfo != nullptr && getAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
    buffer.resize(size);
    IP_ADAPTER_INFO* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (getAdaptersInfo(adapters, &size) == NO_ERROR) {
      for (const IP_ADAPTER_INFO* a = adapters; a != nullptr; a = a->Next) {
        std::string mac;
        for (UINT i = 0; i < a->AddressLength; ++i) {
          char part[4];
          std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", a->Address[i]);
          mac += part;
        }
        for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip != nullptr; ip = ip->Next) {
          for (NetInterfaceAddress& f : *found) {
            if (f.address == ip->IpAddress.String) f.mac = mac;
          }
        }
      }
    }
  }
  FreeLibrary(helper);
}

}  // namespace

// The DNS host name, from the system (Winsock's gethostname gives the same;
// this one is in every Windows from 2000 on by the system's own record).
std::string netHostName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return std::string();
  return std::string(name, size);
}

std::vector<NetInterfaceAddress> netInterfaceAddresses() {
  std::vector<NetInterfaceAddress> found;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s != INVALID_SOCKET) {
    INTERFACE_INFO interfaces[64];
    DWORD returned = 0;
    if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, interfaces, sizeof interfaces, &returned, nullptr, nullptr) ==
        0) {
      for (DWORD i = 0; i < returned / sizeof(INTERFACE_INFO); ++i) {
        if ((interfaces[i].iiFlags & IFF_UP) == 0) continue;
        add(&found, addressText(&interfaces[i].iiAddress.Address, sizeof(sockaddr_in)));
      }
    }
    closesocket(s);
  }
  // IPv6, where the system has it.
  s = socket(AF_INET6, SOCK_DGRAM, 0);
  if (s != INVALID_SOCKET) {
    char buffer[4096];
    DWORD returned = 0;
    if (WSAIoctl(s, SIO_ADDRESS_LIST_QUERY, nullptr, 0, buffer, sizeof buffer, &returned, nullptr, nullptr) == 0) {
      const SOCKET_ADDRESS_LIST* list = reinterpret_cast<const SOCKET_ADDRESS_LIST*>(buffer);
      for (INT i = 0; i < list->iAddressCount; ++i) {
        if (list->Address[i].lpSockaddr->sa_family != AF_INET6) continue;  // Wine lists IPv4 ones here too
        add(&found, addressText(list->Address[i].lpSockaddr, list->Address[i].iSockaddrLength));
      }
    }
    closesocket(s);
  }
  addMacs(&found);
  return found;
}
