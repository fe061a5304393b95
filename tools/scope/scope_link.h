#pragma once
// Seam of the scope client: one open link to the scope, whatever carries it.
// scope_link.cpp defines these over the transports; the tests link a fake
// scope instead.
#include <cstdint>
#include <string>

#include "tools/scope/scope_address.h"

// How long the scope may take to accept the link and to answer a query.
constexpr uint32_t kScopeAnswerMillis = 5000;

struct ScopeLink {
  ScopeAddress address;
  std::intptr_t handle = -1;  // the transport's socket or device; -1: closed
  std::string pending;        // raw socket: bytes after the last line read
  int32_t vxi11Link = -1;     // VXI-11: the link's id on the core channel; -1: none
  uint32_t nextCall = 1;      // VXI-11: the next RPC call's id
};

// False with `reason` ("connection refused", "no answer within 5000 ms").
bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason);
// Sends one command (the transport adds what ends it).
bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason);
// Sends a query and reads its answer, without its line end.
bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason);
void scopeClose(ScopeLink* link);
