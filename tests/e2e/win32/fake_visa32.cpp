// A stand-in visa32.dll for the tests of wavedesk-send.exe response under
// Wine, where no VISA library is installed: the few functions of the VISA
// Library standard (VPP-4.3) the sender calls, __stdcall and exported by
// their plain names as VISA's DLL exports them, for SOCKET resources only
// (TCPIP[0]::HOST::PORT::SOCKET), reads ending at the line end. Any other
// resource is "not found".
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Serves line-based text exchanges over TCP through a table of 16 session slots that the exported
// calls share. The resource manager has to be opened first, because that call starts Winsock, on
// which every later socket call depends. Opening a resource parses its name, connects and hands
// out a slot number, and writes and reads then find their socket through that number. Received
// bytes stay in the slot until a read takes them, so a reply may arrive in pieces or be fetched in
// pieces.
typedef long ViStatus;
typedef unsigned long ViSession;

namespace {

constexpr ViStatus kSuccess = 0;
constexpr ViStatus kSuccessTermChar = 0x3FFF0005;
constexpr ViStatus kSuccessMaxCount = 0x3FFF0006;  // the buffer filled before the line's end
constexpr ViStatus kErrorResourceNotFound = static_cast<ViStatus>(0xBFFF0011);
constexpr ViStatus kErrorTimeout = static_cast<ViStatus>(0xBFFF0015);
constexpr ViStatus kErrorIo = static_cast<ViStatus>(0xBFFF003E);
constexpr unsigned long kAttrTimeout = 0x3FFF001A;

// A slot is free exactly when its socket is INVALID_SOCKET. Bytes received but not yet handed to
// the caller wait in pending.
struct Session {
  SOCKET socket = INVALID_SOCKET;
  unsigned long timeoutMillis = 2000;
  std::string pending;
};
Session sessions[16];  // session k + 1 is sessions[k]; 100 is the resource manager

// Gives null for numbers outside 1 to 16, so the manager's 100 never reaches a slot.
Session* sessionOf(ViSession vi) { return vi >= 1 && vi <= 16 ? &sessions[vi - 1] : nullptr; }

// TCPIP0::HOST::PORT::SOCKET -> HOST, PORT.
bool socketResource(const std::string& name, std::string* host, std::string* port) {
  std::string parts[4];
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t to = name.find("::", from);
    parts[i] = name.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (to == std::string::npos) {
      // A name that runs out before its fourth part is refused.
      if (i != 3) return false;
      break;
    }
    from = to + 2;
  }
  if (parts[0].compare(0, 5, "TCPIP") != 0 || parts[3] != "SOCKET") return false;
  *host = parts[1];
  *port = parts[2];
  return true;
}

}  // namespace

extern "C" {

__declspec(dllexport) ViStatus __stdcall viOpenDefaultRM(ViSession* manager) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  *manager = 100;
  return kSuccess;
}

__declspec(dllexport) ViStatus __stdcall viOpen(ViSession, const char* name, unsigned long, unsigned long,
                                                  ViSession* vi) {
  std::string host, port;
  if (!socketResource(name, &host, &port)) return kErrorResourceNotFound;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return kErrorResourceNotFound;
  const SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  const bool connected = s != INVALID_SOCKET && connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
  freeaddrinfo(found);
  if (!connected) return kErrorResourceNotFound;
  for (ViSession k = 0; k < 16; ++k) {
    if (sessions[k].socket == INVALID_SOCKET) {
      // Resets the timeout to 2000 ms and drops unread bytes that the slot's previous user left
      // behind.
      sessions[k] = Session{};
      sessions[k].socket = s;
      *vi = k + 1;
      return kSuccess;
    }
  }
  // All 16 slots are taken, so no session will own this connection and it is closed here.
  closesocket(s);
  return kErrorResourceNotFound;
}

__declspec(dllexport) ViStatus __stdcall viSetAttribute(ViSession vi, unsigned long attribute, unsigned long value) {
  Session* s = sessionOf(vi);
  if (s != nullptr && attribute == kAttrTimeout) s->timeoutMillis = value;
  return kSuccess;
}

__declspec(dllexport) ViStatus __stdcall viWrite(ViSession vi, const unsigned char* data, unsigned long count,
                                                   unsigned long* written) {
  Session* s = sessionOf(vi);
  if (s == nullptr) return kErrorIo;
  const int sent = send(s->socket, reinterpret_cast<const char*>(data), static_cast<int>(count), 0);
  if (sent < 0) return kErrorIo;
  *written = static_cast<unsigned long>(sent);
  return kSuccess;
}

// Returns at most one line per call, its '\n' included. On a timeout the partial line stays in
// pending, and a later call continues from it.
__declspec(dllexport) ViStatus __stdcall viRead(ViSession vi, unsigned char* buffer, unsigned long count,
                                                  unsigned long* got) {
  Session* s = sessionOf(vi);
  if (s == nullptr) return kErrorIo;
  while (s->pending.find('\n') == std::string::npos) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s->socket, &ready);
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 µs. The wait
    // starts anew for each piece received.
    timeval wait{static_cast<long>(s->timeoutMillis / 1000), static_cast<long>(s->timeoutMillis % 1000) * 1000};
    if (select(0, &ready, nullptr, nullptr, &wait) <= 0) return kErrorTimeout;
    char data[4096];
    const int n = recv(s->socket, data, sizeof data, 0);
    if (n <= 0) return kErrorIo;
    s->pending.append(data, static_cast<std::size_t>(n));
  }
  const std::size_t line = s->pending.find('\n') + 1;
  // With "OK\n12" pending, line is 3. A count of 256 takes "OK\n" and leaves "12"; a count of 2
  // takes "OK", reports kSuccessMaxCount and leaves "\n12" for the next call.
  const std::size_t take = line < count ? line : count;
  std::memcpy(buffer, s->pending.data(), take);
  s->pending.erase(0, take);
  *got = static_cast<unsigned long>(take);
  return take == line ? kSuccessTermChar : kSuccessMaxCount;
}

__declspec(dllexport) ViStatus __stdcall viStatusDesc(ViSession, ViStatus status, char* text) {
  const char* what = status == kErrorResourceNotFound ? "the fake VISA found no such resource"
                     : status == kErrorTimeout        ? "the fake VISA timed out"
                                                      : "the fake VISA failed";
  // The caller's buffer must hold 256 characters, as no size is passed in.
  std::snprintf(text, 256, "%s (status %ld)", what, status);
  return kSuccess;
}

__declspec(dllexport) ViStatus __stdcall viClose(ViSession vi) {
  Session* s = sessionOf(vi);
  if (s != nullptr && s->socket != INVALID_SOCKET) closesocket(s->socket);
  // Marks the slot free for viOpen and makes a second close of the same number do nothing.
  if (s != nullptr) s->socket = INVALID_SOCKET;
  return kSuccess;
}

}  // extern "C"
