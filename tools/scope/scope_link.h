#pragma once
// Seam of the scope client: one open link to the scope, whatever carries it.
// scope_link.cpp defines these over the transports; the tests link a fake
// scope instead.
#include <cstdint>
#include <string>

#include "tools/scope/scope_address.h"
#include "tools/scope/vxi11_client.h"

// How long the scope may take to accept the link and to answer a query.
constexpr uint32_t kScopeAnswerMillis = 5000;

struct ScopeLink {
  ScopeAddress address;
  std::intptr_t handle = -1;  // the transport's socket or device; -1: closed
  std::string pending;        // raw socket: bytes after the last line read
  Vxi11Link vxi11;            // VXI-11: the core channel and the link on it
};

// False with `reason` ("connection refused", "no answer within 5000 ms").
bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason);
// Sends one command (the transport adds what ends it).
bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason);
// Sends a query and reads its answer, without its line end.
bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason);
void scopeClose(ScopeLink* link);
