#pragma once
// Where the scope is: the --scope ADDRESS of the response command.
#include <cstdint>
#include <string>

enum class ScopeTransport {
  RawSocket,  // HOST:PORT, [IPV6]:PORT: SCPI lines over TCP
  Vxi11,      // HOST or vxi11://HOST: VXI-11 through the host's portmapper
  Usbtmc,     // /dev/usbtmc0: the Linux kernel's USBTMC driver
  Visa,       // USB0::...::INSTR and other VISA resources: visa32.dll on Windows
};

struct ScopeAddress {
  ScopeTransport transport = ScopeTransport::RawSocket;
  std::string host;    // RawSocket, Vxi11
  uint16_t port = 0;   // RawSocket
  std::string device;  // Usbtmc: the path; Visa: the resource string
  std::string text;    // as the user wrote it, for messages
};

// False with `error` for an address of none of the forms above.
bool parseScopeAddress(const std::string& text, ScopeAddress* address, std::string* error);
