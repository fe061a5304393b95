// The scope link over its transports: SCPI lines on a raw TCP socket, over
// VXI-11, on a USBTMC device file, or through a VISA library (each command
// ends in LF, each answer is one line).
#include "tools/scope/scope_link.h"

#include "tools/scope/scope_transport.h"

namespace {

// The transport each form of --scope is carried by.
const struct {
  ScopeTransport form;
  const ScopeTransportOps* transport;
} kTransports[] = {
    {ScopeTransport::RawSocket, &kRawSocketTransport},
    {ScopeTransport::Vxi11, &kVxi11Transport},
    {ScopeTransport::Usbtmc, &kUsbtmcTransport},
    {ScopeTransport::Visa, &kVisaTransport},
};

const ScopeTransportOps* transportFor(ScopeTransport form) {
  for (const auto& row : kTransports)
    if (row.form == form) return row.transport;
  return nullptr;
}

bool closed(const ScopeLink* link, std::string* reason) {
  if (link->transport != nullptr) return false;
  *reason = "the link is closed";
  return true;
}

}  // namespace

bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason) {
  *link = ScopeLink{};
  const ScopeTransportOps* transport = transportFor(address.transport);
  if (transport == nullptr) {
    *reason = "no transport carries this address";
    return false;
  }
  void* session = transport->open(address, kScopeAnswerMillis, reason);
  if (session == nullptr) return false;
  *link = ScopeLink{transport, session};
  return true;
}

bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason) {
  if (closed(link, reason)) return false;
  return link->transport->write(link->session, command + "\n", reason);
}

bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason) {
  if (!scopeWrite(link, query, reason)) return false;
  const int got = link->transport->readAnswer(link->session, answer, reason);
  if (got == 0) *reason = "no answer within " + std::to_string(kScopeAnswerMillis) + " ms";
  return got > 0;
}

void scopeClose(ScopeLink* link) {
  if (link->transport == nullptr) return;
  link->transport->close(link->session);
  *link = ScopeLink{};
}

const char* scopeLinkName(const ScopeLink& link) { return link.transport != nullptr ? link.transport->name : "no link"; }
