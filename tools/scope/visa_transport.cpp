// The scope link through a VISA library (USB0::...::INSTR and other
// resources), through the seam of visa_library.h; VISA hands over a whole
// answer.
#include <new>

#include "tools/scope/answer_line.h"
#include "tools/scope/scope_transport.h"
#include "tools/scope/visa_library.h"

namespace {

// Holds no pending bytes, unlike the stream sessions, because visaRead hands over a whole answer.
struct VisaSession {
  std::intptr_t handle;
};

std::intptr_t handleOf(void* session) { return static_cast<VisaSession*>(session)->handle; }

void* openVisa(const ScopeAddress& address, uint32_t timeoutMillis, std::string* reason) {
  std::intptr_t handle = 0;
  if (!visaOpen(address.device, timeoutMillis, &handle, reason)) return nullptr;
  VisaSession* session = new (std::nothrow) VisaSession{handle};
  // No session owns the handle yet, so closeVisa could not reach it; it is closed here.
  if (session == nullptr) {
    visaClose(handle);
    *reason = "out of memory";
  }
  return session;
}

bool writeVisa(void* session, const std::string& message, std::string* reason) {
  return visaWrite(handleOf(session), message, reason);
}

int readVisa(void* session, std::string* answer, std::string* reason) {
  const int got = visaRead(handleOf(session), answer, reason);
  // Only an answer that was read is trimmed ("1.5\r\n" becomes "1.5"); 0 and -1 pass on unchanged,
  // and scopeQuery words the time-out for 0.
  if (got > 0) dropLineEnds(answer);
  return got;
}

void closeVisa(void* session) {
  // Must precede the delete, since the handle is read out of the session.
  visaClose(handleOf(session));
  delete static_cast<VisaSession*>(session);
}

}  // namespace

const ScopeTransportOps kVisaTransport{"VISA", openVisa, writeVisa, readVisa, closeVisa};
