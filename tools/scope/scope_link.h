#pragma once
// Seam of the scope client: one open link to the scope, whatever carries it.
// scope_link.cpp defines these over the transports; the tests link a fake
// scope instead.
#include <cstdint>
#include <string>

#include "tools/scope/scope_address.h"

// How long the scope may take to accept the link and to answer a query.
constexpr uint32_t kScopeAnswerMillis = 5000;

struct ScopeTransportOps;

struct ScopeLink {
  const ScopeTransportOps* transport = nullptr;  // what carries it; nullptr: closed
  void* session = nullptr;                       // the transport's own
};

// False with `reason` ("connection refused", "no answer within 5000 ms").
bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason);
// Sends one command (the link adds the LF that ends it).
bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason);
// Sends a query and reads its answer, without its line end.
bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason);
void scopeClose(ScopeLink* link);
// What carries the link, for the notes: "a raw socket", "VXI-11", "USBTMC", "VISA".
const char* scopeLinkName(const ScopeLink& link);
