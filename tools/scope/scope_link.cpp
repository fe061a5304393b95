// The scope link over its transports: SCPI lines on a raw TCP socket, over
// VXI-11, on a USBTMC device file, or through a VISA library (each command
// ends in LF, each answer is one line).
#include "tools/scope/scope_link.h"

#include "tools/scope/client_socket.h"
#include "tools/scope/usbtmc_device.h"
#include "tools/scope/visa_library.h"

namespace {

// An answer longer than this is no measurement: the link is dropped.
constexpr std::size_t kLongestAnswer = 64 * 1024;

bool sendLine(ScopeLink* link, const std::string& text, std::string* reason) {
  const std::string line = text + "\n";
  if (link->address.transport == ScopeTransport::Usbtmc) return usbtmcWrite(link->handle, line, reason);
  if (link->address.transport == ScopeTransport::Visa) return visaWrite(link->handle, line, reason);
  if (link->address.transport == ScopeTransport::Vxi11) return vxi11Write(&link->vxi11, line, reason);
  return clientSend(link->handle, line.data(), line.size(), kScopeAnswerMillis, reason);
}

// Bytes of the answer: >0, 0 for none within the time-out, -1 failed.
int receive(ScopeLink* link, char* buffer, int size, std::string* reason) {
  if (link->address.transport == ScopeTransport::Usbtmc) return usbtmcRead(link->handle, buffer, size, reason);
  return clientReceive(link->handle, buffer, size, kScopeAnswerMillis, reason);
}

}  // namespace

bool scopeOpen(const ScopeAddress& address, ScopeLink* link, std::string* reason) {
  *link = ScopeLink{};
  link->address = address;
  switch (address.transport) {
    case ScopeTransport::RawSocket:
      link->handle = clientConnect(address.host, address.port, kScopeAnswerMillis, reason);
      return link->handle != kNoClientSocket;
    case ScopeTransport::Usbtmc:
      link->handle = usbtmcOpen(address.device, kScopeAnswerMillis, reason);
      return link->handle != -1;
    case ScopeTransport::Visa: return visaOpen(address.device, kScopeAnswerMillis, &link->handle, reason);
    case ScopeTransport::Vxi11:
      if (!vxi11Open(address.host, kScopeAnswerMillis, &link->vxi11, reason)) return false;
      link->handle = link->vxi11.socket;
      return true;
  }
  return false;
}

bool scopeWrite(ScopeLink* link, const std::string& command, std::string* reason) {
  return sendLine(link, command, reason);
}

bool scopeQuery(ScopeLink* link, const std::string& query, std::string* answer, std::string* reason) {
  link->pending.clear();  // what came unasked belongs to no query
  if (!sendLine(link, query, reason)) return false;
  const ScopeTransport transport = link->address.transport;
  if (transport == ScopeTransport::Visa || transport == ScopeTransport::Vxi11) {
    // VISA and VXI-11 hand over a whole answer.
    const int got = transport == ScopeTransport::Visa ? visaRead(link->handle, answer, reason)
                                                      : vxi11Read(&link->vxi11, answer, reason);
    if (got == 0) *reason = "no answer within " + std::to_string(kScopeAnswerMillis) + " ms";
    while (got > 0 && !answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) answer->pop_back();
    return got > 0;
  }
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
    const int got = receive(link, buffer, sizeof buffer, reason);
    if (got == 0) {
      *reason = "no answer within " + std::to_string(kScopeAnswerMillis) + " ms";
      return false;
    }
    if (got < 0) return false;
    link->pending.append(buffer, static_cast<std::size_t>(got));
    // The USBTMC driver reads a whole message at once: one that did not fill
    // the buffer is the answer, with or without its line end.
    if (link->address.transport == ScopeTransport::Usbtmc && got < static_cast<int>(sizeof buffer) &&
        link->pending.find('\n') == std::string::npos)
      link->pending += '\n';
  }
}

void scopeClose(ScopeLink* link) {
  if (link->handle == -1) return;
  if (link->address.transport == ScopeTransport::Usbtmc) {
    usbtmcClose(link->handle);
  } else if (link->address.transport == ScopeTransport::Visa) {
    visaClose(link->handle);
  } else if (link->address.transport == ScopeTransport::Vxi11) {
    vxi11Close(&link->vxi11);
  } else {
    clientClose(link->handle);
  }
  link->handle = -1;
}
