// The scope link over its transports: SCPI lines on a raw TCP socket (each
// command ends in LF, each answer is one line).
#include "tools/scope/scope_link.h"

#include "tools/scope/client_socket.h"

namespace {

// An answer longer than this is no measurement: the link is dropped.
constexpr std::size_t kLongestAnswer = 64 * 1024;

std::string unsupported(const ScopeAddress& address) {
  switch (address.transport) {
    case ScopeTransport::Vxi11: return "VXI-11 is not in this build; give the scope's raw socket, HOST:PORT";
    case ScopeTransport::Usbtmc: return "USBTMC is not in this build; give the scope's raw socket, HOST:PORT";
    case ScopeTransport::Visa: return "VISA resources are not in this build; give the scope's raw socket, HOST:PORT";
    case ScopeTransport::RawSocket: break;
  }
  return std::string();
}

bool sendLine(ScopeLink* link, const std::string& text, std::string* reason) {
  const std::string line = text + "\n";
  return clientSend(link->handle, line.data(), line.size(), kScopeAnswerMillis, reason);
}

}  // namespace

bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason) {
  *link = ScopeLink{};
  link->address = address;
  if (address.transport != ScopeTransport::RawSocket) {
    *reason = unsupported(address);
    return false;
  }
  link->handle = clientConnect(address.host, address.port, kScopeAnswerMillis, reason);
  return link->handle != kNoClientSocket;
}

bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason) {
  return sendLine(link, command, reason);
}

bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason) {
  link->pending.clear();  // what came unasked belongs to no query
  if (!sendLine(link, query, reason)) return false;
  for (;;) {
    const std::size_t end = link->pending.find('\n');
    if (end != std::string::npos) {
      *answer = link->pending.substr(0, end);
      if (!answer->empty() && answer->back() == '\r') answer->pop_back();
      link->pending.erase(0, end + 1);
      return true;
    }
    if (link->pending.size() > kLongestAnswer) {
      *reason = "an answer longer than " + std::to_string(kLongestAnswer) + " bytes";
      return false;
    }
    char buffer[4096];
    const int got = clientReceive(link->handle, buffer, sizeof buffer, kScopeAnswerMillis, reason);
    if (got == 0) {
      *reason = "no answer within " + std::to_string(kScopeAnswerMillis) + " ms";
      return false;
    }
    if (got < 0) return false;
    link->pending.append(buffer, static_cast<std::size_t>(got));
  }
}

void scopeClose(ScopeLink* link) {
  if (link->handle != kNoClientSocket) clientClose(link->handle);
  link->handle = kNoClientSocket;
}
