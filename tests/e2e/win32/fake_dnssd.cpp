// A stand-in dnssd.dll for the tests of wavedesk-send.exe serve under Wine,
// which has no Bonjour: the few functions of Bonjour's DNS-SD API (as its
// dns_sd.h gives them: __stdcall, exported by their plain names) that serve
// calls. Each call is written as one line to the file WAVEDESK_FAKE_DNSSD_LOG
// names; each registration is answered on a UDP socket of its own, made
// readable at once, as Bonjour's answers come on the socket of its
// connection; a name listed (one a line) in the file WAVEDESK_FAKE_DNSSD_TAKEN
// names is answered as a clash on the network.
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Ref;
using Reply = void(__stdcall*)(Ref*, uint32_t flags, int32_t error, const char* name, const char* type,
                               const char* domain, void* context);

constexpr int32_t kNameConflict = -65548;
constexpr uint32_t kFlagsAdd = 0x2;

struct Ref {
  SOCKET socket;
  Reply reply;
  void* context;
  std::string name, type;
  int32_t error;
};

std::string environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

void record(const std::string& line) {
  const std::string path = environment("WAVEDESK_FAKE_DNSSD_LOG");
  if (path.empty()) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

bool taken(const std::string& name) {
  std::ifstream in(environment("WAVEDESK_FAKE_DNSSD_TAKEN"));
  for (std::string line; std::getline(in, line);) {
    if (line == name) return true;
  }
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __stdcall DNSServiceRegister(
    Ref** ref, uint32_t flags, uint32_t interfaceIndex, const char* name, const char* type, const char* domain,
    const char* host, uint16_t port, uint16_t txtLength, const void* txt, Reply reply, void* context) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  std::string entries;
  const unsigned char* bytes = static_cast<const unsigned char*>(txt);
  for (uint16_t i = 0; i < txtLength;) {
    const unsigned length = bytes[i];
    entries += (entries.empty() ? "" : "|") + std::string(reinterpret_cast<const char*>(bytes + i + 1), length);
    i = static_cast<uint16_t>(i + 1 + length);
  }
  record("register name=" + std::string(name) + " type=" + type + " port=" + std::to_string(ntohs(port)) +
         " flags=" + std::to_string(flags) + " interface=" + std::to_string(interfaceIndex) +
         " domain=" + (domain ? domain : "(none)") + " host=" + (host ? host : "(none)") + " txt=" + entries);
  Ref* made = new Ref{socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), reply, context, name, type,
                      taken(name) ? kNameConflict : 0};
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof self;
  bind(made->socket, reinterpret_cast<sockaddr*>(&self), sizeof self);
  getsockname(made->socket, reinterpret_cast<sockaddr*>(&self), &length);
  sendto(made->socket, "!", 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
  *ref = made;
  return 0;
}

extern "C" __declspec(dllexport) UINT_PTR __stdcall DNSServiceRefSockFD(Ref* ref) { return ref->socket; }

extern "C" __declspec(dllexport) int32_t __stdcall DNSServiceProcessResult(Ref* ref) {
  char byte = 0;
  recv(ref->socket, &byte, 1, 0);
  record("answer name=" + ref->name + " type=" + ref->type + " error=" + std::to_string(ref->error));
  ref->reply(ref, kFlagsAdd, ref->error, ref->name.c_str(), ref->type.c_str(), "local.", ref->context);
  return 0;
}

extern "C" __declspec(dllexport) void __stdcall DNSServiceRefDeallocate(Ref* ref) {
  record("deallocate name=" + ref->name + " type=" + ref->type);
  closesocket(ref->socket);
  delete ref;
}
