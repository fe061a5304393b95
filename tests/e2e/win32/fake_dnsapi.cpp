// A stand-in dnsapi.dll for the tests of wavedesk-send.exe serve under Wine,
// whose own dnsapi.dll lacks Windows 10's DNS-SD functions: the four that
// serve calls, as windns.h declares them (WINAPI, exported by their plain
// names). Each call is written as one line (UTF-8) to the file
// WAVEDESK_FAKE_DNSSD_LOG names; registrations and deregistrations are
// answered after 30 ms on a thread of the DLL's own, as Windows answers on
// one of the system's.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <windns.h>

#include <cwchar>
#include <fstream>
#include <string>

namespace {

constexpr DWORD kRequestPending = 9506;  // DNS_REQUEST_PENDING

// A null pointer, such as a property without a value, is logged as "(none)". The length -1 makes
// the conversion include the terminating null.
std::string utf8(const wchar_t* text) {
  if (text == nullptr) return "(none)";
  char out[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

// The stream is a temporary, opened for appending and closed at the end of its statement, so a
// line has left the stream's buffer before the call that logged it goes on.
void record(const std::string& line) {
  char path[1024] = {};
  const DWORD length = GetEnvironmentVariableA("WAVEDESK_FAKE_DNSSD_LOG", path, sizeof path);
  // Zero means the variable is unset or empty; a value too long for the buffer returns the size it
  // needs. Either way nothing is logged.
  if (length == 0 || length >= sizeof path) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

wchar_t* copyOf(const wchar_t* text) { return text != nullptr ? _wcsdup(text) : nullptr; }

// Makes a deep copy: the strings and both arrays are separate heap blocks, so the result outlives
// the arguments. Fields not set here stay zero from calloc.
PDNS_SERVICE_INSTANCE construct(PCWSTR name, PCWSTR host, WORD port, DWORD count, PCWSTR* keys, PCWSTR* values) {
  PDNS_SERVICE_INSTANCE instance = static_cast<PDNS_SERVICE_INSTANCE>(calloc(1, sizeof(DNS_SERVICE_INSTANCE)));
  instance->pszInstanceName = copyOf(name);
  instance->pszHostName = copyOf(host);
  instance->wPort = port;
  instance->dwPropertyCount = count;
  // One slot more than the count, so even a count of 0 allocates an array, and both arrays end in
  // a null pointer.
  instance->keys = static_cast<PWSTR*>(calloc(count + 1, sizeof(PWSTR)));
  instance->values = static_cast<PWSTR*>(calloc(count + 1, sizeof(PWSTR)));
  for (DWORD i = 0; i < count; ++i) {
    instance->keys[i] = copyOf(keys[i]);
    instance->values[i] = copyOf(values[i]);
  }
  return instance;
}

// Carries one call over to its thread, which deletes it. The request itself is only pointed to, so
// it and its instance must live until the callback has run.
struct Answer {
  PDNS_SERVICE_REGISTER_REQUEST request;
  bool registering;
};

DWORD WINAPI answer(void* context) {
  Answer* a = static_cast<Answer*>(context);
  Sleep(30);
  const PDNS_SERVICE_INSTANCE i = a->request->pServiceInstance;
  // A registration hands the callback a fresh copy, which nothing here frees afterwards: it is the
  // receiver's to release with DnsServiceFreeInstance. A deregistration hands over null.
  PDNS_SERVICE_INSTANCE handed =
      a->registering ? construct(i->pszInstanceName, i->pszHostName, i->wPort, i->dwPropertyCount,
                                 const_cast<PCWSTR*>(i->keys), const_cast<PCWSTR*>(i->values))
                     : nullptr;
  a->request->pRegisterCompletionCallback(ERROR_SUCCESS, a->request->pQueryContext, handed);
  delete a;
  return 0;
}

}  // namespace

// The unnamed parameters, the addresses among them, are dropped and appear neither in the instance
// nor in the log.
extern "C" __declspec(dllexport) PDNS_SERVICE_INSTANCE WINAPI DnsServiceConstructInstance(
    PCWSTR name, PCWSTR host, PIP4_ADDRESS, PIP6_ADDRESS, WORD port, WORD, WORD, DWORD count, PCWSTR* keys,
    PCWSTR* values) {
  return construct(name, host, port, count, keys, values);
}

extern "C" __declspec(dllexport) VOID WINAPI DnsServiceFreeInstance(PDNS_SERVICE_INSTANCE instance) {
  if (instance == nullptr) return;
  // The strings go first, since the arrays hold the only pointers to them.
  for (DWORD i = 0; i < instance->dwPropertyCount; ++i) {
    free(instance->keys[i]);
    free(instance->values[i]);
  }
  free(instance->keys);
  free(instance->values);
  free(instance->pszInstanceName);
  free(instance->pszHostName);
  free(instance);
}

extern "C" __declspec(dllexport) DWORD WINAPI DnsServiceRegister(PDNS_SERVICE_REGISTER_REQUEST request,
                                                                  PDNS_SERVICE_CANCEL) {
  const PDNS_SERVICE_INSTANCE i = request->pServiceInstance;
  std::string txt;
  // Joins the properties with "|": a=1 and b=2 become "a=1|b=2".
  for (DWORD k = 0; k < i->dwPropertyCount; ++k)
    txt += (k ? "|" : "") + utf8(i->keys[k]) + "=" + utf8(i->values[k]);
  record("register name=" + utf8(i->pszInstanceName) + " host=" + utf8(i->pszHostName) + " port=" +
         std::to_string(i->wPort) + " version=" + std::to_string(request->Version) + " interface=" +
         std::to_string(request->InterfaceIndex) + " txt=" + txt);
  // Started after the line is logged, so the log entry precedes the callback. Closing the handle
  // doesn't stop the thread.
  CloseHandle(CreateThread(nullptr, 0, answer, new Answer{request, true}, 0, nullptr));
  return kRequestPending;
}

extern "C" __declspec(dllexport) DWORD WINAPI DnsServiceDeRegister(PDNS_SERVICE_REGISTER_REQUEST request,
                                                                    PDNS_SERVICE_CANCEL) {
  record("deregister name=" + utf8(request->pServiceInstance->pszInstanceName));
  CloseHandle(CreateThread(nullptr, 0, answer, new Answer{request, false}, 0, nullptr));
  return kRequestPending;
}
