#pragma once
// One way to the scope, as a struct of operations: each transport is one
// file that defines one of these over its own session (raw_socket_transport,
// vxi11_transport, usbtmc_transport, visa_transport), and the link holds
// one transport and its session (scope_link.cpp, where the address picks it).
#include <cstdint>
#include <string>

#include "tools/scope/scope_address.h"

struct ScopeTransportOps {
  const char* name;  // what the notes call it: "a raw socket", "VXI-11", ...
  // The session, or nullptr with the reason ("connection refused").
  void* (*open)(const ScopeAddress& address, uint32_t timeoutMillis, std::string* reason);
  // Sends one message, its LF included.
  bool (*write)(void* session, const std::string& message, std::string* reason);
  // One answer without its line end: 1 read, 0 none within the time-out, -1
  // failed (with the reason). What came before the last write and was never
  // asked for is no answer.
  int (*readAnswer)(void* session, std::string* answer, std::string* reason);
  // Ends the link and frees the session.
  void (*close)(void* session);
};

extern const ScopeTransportOps kRawSocketTransport;
extern const ScopeTransportOps kVxi11Transport;
extern const ScopeTransportOps kUsbtmcTransport;
extern const ScopeTransportOps kVisaTransport;

// An answer longer than this is no measurement: the link is dropped.
constexpr std::size_t kLongestScopeAnswer = 64 * 1024;
