// The scope link on a USBTMC device file (/dev/usbtmc0): a write a command,
// a read an answer, through the seam of usbtmc_device.h.
#include <new>

#include "tools/scope/answer_line.h"
#include "tools/scope/scope_transport.h"
#include "tools/scope/usbtmc_device.h"

namespace {

struct UsbtmcSession {
  std::intptr_t device;
  std::string pending;  // bytes after the last line read
};

UsbtmcSession* sessionOf(void* session) { return static_cast<UsbtmcSession*>(session); }

void* openUsbtmc(const ScopeAddress& address, uint32_t timeoutMillis, std::string* reason) {
  const std::intptr_t device = usbtmcOpen(address.device, timeoutMillis, reason);
  if (device == -1) return nullptr;
  UsbtmcSession* session = new (std::nothrow) UsbtmcSession{device, std::string()};
  if (session == nullptr) {
    usbtmcClose(device);
    *reason = "out of memory";
  }
  return session;
}

bool writeUsbtmc(void* session, const std::string& message, std::string* reason) {
  UsbtmcSession* s = sessionOf(session);
  s->pending.clear();  // what came unasked belongs to no query
  return usbtmcWrite(s->device, message, reason);
}

int receivePiece(void* session, char* buffer, int size, std::string* reason) {
  return usbtmcRead(sessionOf(session)->device, buffer, size, reason);
}

// The driver reads a whole message at once: one that did not fill the
// buffer is the answer, with or without its line end.
int readUsbtmc(void* session, std::string* answer, std::string* reason) {
  return readAnswerLine(&sessionOf(session)->pending, receivePiece, session, true, answer, reason);
}

void closeUsbtmc(void* session) {
  usbtmcClose(sessionOf(session)->device);
  delete sessionOf(session);
}

}  // namespace

const ScopeTransportOps kUsbtmcTransport{"USBTMC", openUsbtmc, writeUsbtmc, readUsbtmc, closeUsbtmc};
