// VISA through visa32.dll, looked up while the program runs (the VISA
// Library standard, VPP-4.3: viOpenDefaultRM, viOpen, viSetAttribute,
// viWrite, viRead, viStatusDesc, viClose, all __stdcall; a status below 0 is
// an error). Whatever VISA the user installed (NI-VISA, Keysight IO
// Libraries, R&S VISA) provides the DLL; without one the program still runs.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/scope/scope_transport.h"
#include "tools/scope/visa_library.h"

namespace {

typedef long ViStatus;
typedef unsigned long ViSession;
typedef ViStatus(__stdcall* OpenDefaultRM)(ViSession*);
typedef ViStatus(__stdcall* Open)(ViSession, const char*, unsigned long, unsigned long, ViSession*);
typedef ViStatus(__stdcall* SetAttribute)(ViSession, unsigned long, unsigned long);
typedef ViStatus(__stdcall* Write)(ViSession, const unsigned char*, unsigned long, unsigned long*);
typedef ViStatus(__stdcall* Read)(ViSession, unsigned char*, unsigned long, unsigned long*);
typedef ViStatus(__stdcall* StatusDesc)(ViSession, ViStatus, char*);
typedef ViStatus(__stdcall* Close)(ViSession);

constexpr unsigned long kAttrTimeout = 0x3FFF001A;         // VI_ATTR_TMO_VALUE, milliseconds
constexpr unsigned long kAttrTermChar = 0x3FFF0018;        // VI_ATTR_TERMCHAR
constexpr unsigned long kAttrTermCharEnabled = 0x3FFF0038;  // VI_ATTR_TERMCHAR_EN
// A positive status, so a test for statuses below 0 lets it through; visaRead loops on it.
constexpr ViStatus kSuccessMaxCount = 0x3FFF0006;          // VI_SUCCESS_MAX_CNT: the buffer filled, more to come
// With Windows' 32-bit long the cast gives -1073807339, so a time-out is below 0 too and has to be
// told apart before the general error test.
constexpr ViStatus kErrorTimeout = static_cast<ViStatus>(0xBFFF0015);  // VI_ERROR_TMO

// One instance for the whole program. The function pointers are null until loadVisa has looked
// them up, and manager is the session through which visaOpen opens its resources.
struct Visa {
  bool loaded = false;
  ViSession manager = 0;
  OpenDefaultRM openDefaultRM;
  Open open;
  SetAttribute setAttribute;
  Write write;
  Read read;
  StatusDesc statusDesc;
  Close close;
} visa;

template <typename F>
bool find(HMODULE library, const char* name, F* function) {
  *function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}

// Called by each visaOpen, but once it has succeeded it returns at once. After a failure loaded
// stays false, so the next visaOpen tries again.
bool loadVisa(std::string* reason) {
  if (visa.loaded) return true;
  const HMODULE library = LoadLibraryA("visa32.dll");
  if (library == nullptr) {
    *reason = "no VISA library (visa32.dll) is installed: install one (NI-VISA, Keysight IO Libraries), "
              "or give the scope's HOST:PORT";
    return false;
  }
  if (!find(library, "viOpenDefaultRM", &visa.openDefaultRM) || !find(library, "viOpen", &visa.open) ||
      !find(library, "viSetAttribute", &visa.setAttribute) || !find(library, "viWrite", &visa.write) ||
      !find(library, "viRead", &visa.read) || !find(library, "viStatusDesc", &visa.statusDesc) ||
      !find(library, "viClose", &visa.close)) {
    *reason = "visa32.dll lacks the VISA functions (viOpen, viRead, ...)";
    return false;
  }
  const ViStatus status = visa.openDefaultRM(&visa.manager);
  // The status is given as a bare number because statusText needs an open session to ask, and here
  // there is none.
  if (status < 0) {
    *reason = "VISA's resource manager did not open (status " + std::to_string(status) + ")";
    return false;
  }
  // Set last, so that true means the pointers are found and the resource manager is open;
  // visaClose relies on this too.
  visa.loaded = true;
  return true;
}

// Calls through visa.statusDesc, so loadVisa must have succeeded before. A status without a text
// comes back as its number, such as "VISA status -1073807339".
std::string statusText(ViSession session, ViStatus status) {
  char text[512] = {0};  // VPP-4.3 asks for at least 256
  if (visa.statusDesc(session, status, text) < 0 || text[0] == '\0')
    return "VISA status " + std::to_string(status);
  return text;
}

}  // namespace

bool visaOpen(const std::string& resource, uint32_t timeoutMillis, std::intptr_t* session, std::string* reason) {
  if (!loadVisa(reason)) return false;
  ViSession opened = 0;
  // The first 0 asks for no lock, and timeoutMillis here bounds the opening alone. On failure
  // there is no new session, so the manager's serves to describe the status.
  const ViStatus status = visa.open(visa.manager, resource.c_str(), 0, timeoutMillis, &opened);
  if (status < 0) {
    *reason = statusText(visa.manager, status);
    return false;
  }
  visa.setAttribute(opened, kAttrTimeout, timeoutMillis);
  // A socket resource ends a read at the line end; an instrument one at its message's end anyway.
  visa.setAttribute(opened, kAttrTermChar, '\n');
  // The termination character set above has no effect until this is switched on.
  visa.setAttribute(opened, kAttrTermCharEnabled, 1);
  *session = static_cast<std::intptr_t>(opened);
  return true;
}

bool visaWrite(std::intptr_t session, const std::string& message, std::string* reason) {
  unsigned long written = 0;
  const ViStatus status = visa.write(static_cast<ViSession>(session),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     static_cast<unsigned long>(message.size()), &written);
  // A status above 0 is no failure, so the count decides whether the whole command went out.
  if (status >= 0 && written == message.size()) return true;
  *reason = status < 0 ? statusText(static_cast<ViSession>(session), status) : "VISA took part of the command";
  return false;
}

// Returns 1 for a whole answer, 0 for a time-out and -1 for a failure with its reason. An answer
// of 10000 bytes can come as 4096, 4096 and 1808: the first two reads end with kSuccessMaxCount,
// the last with another status. After 0 or -1, answer may still hold the chunks read before.
int visaRead(std::intptr_t session, std::string* answer, std::string* reason) {
  answer->clear();
  for (;;) {
    unsigned char buffer[4096];
    unsigned long got = 0;
    const ViStatus status = visa.read(static_cast<ViSession>(session), buffer, sizeof buffer, &got);
    if (status == kErrorTimeout) return 0;
    if (status < 0) {
      *reason = statusText(static_cast<ViSession>(session), status);
      return -1;
    }
    answer->append(reinterpret_cast<const char*>(buffer), got);
    if (answer->size() > kLongestScopeAnswer) {  // no measurement: not to be taken cut short
      *reason = "an answer longer than " + std::to_string(kLongestScopeAnswer) + " bytes";
      return -1;
    }
    if (status != kSuccessMaxCount) return 1;
  }
}

void visaClose(std::intptr_t session) {
  if (visa.loaded) visa.close(static_cast<ViSession>(session));
}
