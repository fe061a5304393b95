// The adverts on Windows, through whichever responder the system has, each
// loaded at run time so that the program still starts on Windows XP:
//   - dnsapi.dll's DnsServiceRegister (Windows 10 1903 and later), which
//     answers on a thread of its own: the loop looks at the answers while
//     any is awaited;
//   - else Bonjour's dnssd.dll (Bonjour for Windows, Bonjour Print
//     Services), whose answers come on a socket in the loop's wait;
//   - else one line, and nothing is advertised.
#include <winsock2.h>
#include <windows.h>
#include <windns.h>

#include <atomic>
#include <memory>

#include "tools/discovery/dns_sd_adverts.h"

namespace {

// Windows' API (windns.h declares it for Windows 10 only).
using RegisterFunction = DWORD(WINAPI*)(PDNS_SERVICE_REGISTER_REQUEST, PDNS_SERVICE_CANCEL);
using ConstructFunction = PDNS_SERVICE_INSTANCE(WINAPI*)(PCWSTR, PCWSTR, PIP4_ADDRESS, PIP6_ADDRESS, WORD, WORD, WORD,
                                                         DWORD, PCWSTR*, PCWSTR*);
using FreeInstanceFunction = VOID(WINAPI*)(PDNS_SERVICE_INSTANCE);
using HostNameFunction = BOOL(WINAPI*)(COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD);
constexpr DWORD kRequestPending = 9506;  // DNS_REQUEST_PENDING

// Bonjour's API, as its dns_sd.h gives it (DNSSD_API is __stdcall on Windows).
struct BonjourRef;
using BonjourReply = void(__stdcall*)(BonjourRef*, uint32_t flags, int32_t error, const char* name, const char* type,
                                      const char* domain, void* context);
using BonjourRegister = int32_t(__stdcall*)(BonjourRef**, uint32_t flags, uint32_t interfaceIndex, const char* name,
                                            const char* type, const char* domain, const char* host, uint16_t port,
                                            uint16_t txtLength, const void* txt, BonjourReply reply, void* context);
using BonjourSocket = UINT_PTR(__stdcall*)(BonjourRef*);
using BonjourProcess = int32_t(__stdcall*)(BonjourRef*);
using BonjourDeallocate = void(__stdcall*)(BonjourRef*);
// A function of a library loaded at run time, by name; nullptr when it has none.
template <typename F>
bool found(HMODULE library, const char* name, F* function) {
  *function = library != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
  return *function != nullptr;
}

constexpr uint32_t kBonjourNoAutoRename = 0x8;    // a clash is ours to rename, as on Linux
// What the reply carries when a name is taken, since kBonjourNoAutoRename stops Bonjour from
// choosing another by itself; bonjourAnswered then picks the next name.
constexpr int32_t kBonjourNameConflict = -65548;

// How often the loop looks for Windows' answers while one is awaited.
constexpr long kAnswerLookMicros = 50 * 1000;
// How long a stop waits for Windows to confirm the goodbyes.
constexpr DWORD kWithdrawWaitMs = 2000;

// The length of -1 makes both calls count the terminator, which the last resize drops again. A
// failed conversion leaves one character to drop, so the result is empty and the resize never goes
// below zero.
std::wstring wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring text(length > 0 ? length : 1, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], length);
  text.resize(text.size() - 1);
  return text;
}

// The reverse of wide, with the same handling of the terminator and of failure; a null pointer
// gives an empty string.
std::string narrow(const wchar_t* text) {
  if (text == nullptr) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(length > 0 ? length : 1, '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// One service registered with Windows' API; it lives until Windows has
// answered its deregistration (or the process ends).
struct WindowsService {
  // Used for both registering and deregistering. Its pQueryContext points back at this object, so
  // the object must stay at one address, which is why each is allocated on its own and held by
  // pointer.
  DNS_SERVICE_REGISTER_REQUEST request;
  // The request points at it, so it is freed only when the registration is refused at once or the
  // deregistration has been answered.
  PDNS_SERVICE_INSTANCE instance;
  FreeInstanceFunction freeInstance;
  std::atomic<long> answers;  // callbacks so far: 1 registered, 2 deregistered
  // The latest callback's result, stored before `answers` is raised so that a reader who sees the
  // new count also sees it.
  std::atomic<long> status;
  char registeredName[256];   // written before `answers` is raised
};

}  // namespace

struct DnsSdAdverts {
  DnsSdRequest request;
  std::string name;
  std::string host;
  // Set once the outcome of the Windows registrations has been told, so that later steps do not
  // tell it again.
  bool said;
  // Windows' API
  HMODULE dnsapi;
  RegisterFunction registerService, deregisterService;
  FreeInstanceFunction freeInstance;
  std::vector<WindowsService*> windows;
  // Bonjour's
  HMODULE dnssd;
  BonjourRegister bonjourRegister;
  BonjourSocket bonjourSocket;
  BonjourProcess bonjourProcess;
  BonjourDeallocate bonjourDeallocate;
  std::vector<BonjourRef*> bonjour;
  // Confirmations in the current round, or -1 once a name clash asks for a new round; dropBonjour
  // sets it back to 0.
  int bonjourRegistered;
};

namespace {

// Runs on Windows' thread while the loop may be reading the same service. No lock is needed
// because the name and status are written first and the atomic increment comes last: the loop
// reads them only after it has seen `answers` leave 0.
void WINAPI windowsAnswered(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance) {
  WindowsService* service = static_cast<WindowsService*>(context);
  // Only the first answer, the registration's, may set the name; the deregistration's answer
  // leaves it alone. At most 255 bytes are copied into a buffer that started as zeros, so it stays
  // terminated.
  if (instance != nullptr && service->answers.load() == 0) {
    const std::string name = narrow(instance->pszInstanceName);
    name.copy(service->registeredName, sizeof service->registeredName - 1);
  }
  // The instance Windows hands over is ours to free.
  if (instance != nullptr) service->freeInstance(instance);
  service->status.store(static_cast<long>(status));
  service->answers.fetch_add(1);
}

std::string computerHost() {
  HostNameFunction hostName = nullptr;
  wchar_t name[256] = {};
  // In characters, one less than the buffer holds, so the zeroed last element remains a
  // terminator.
  DWORD size = 255;
  if (!found(GetModuleHandleA("kernel32.dll"), "GetComputerNameExW", &hostName) ||
      !hostName(ComputerNameDnsHostname, name, &size))
    return "localhost.local";
  return narrow(name) + ".local";
}

// False means that the API is absent, and startDnsSdAdverts then tries Bonjour. Once all four
// functions are found the result is true, even if Windows refuses every service: each refusal has
// had its own warning, and Bonjour is not tried.
bool startWindows(DnsSdAdverts* adverts) {
  adverts->dnsapi = LoadLibraryA("dnsapi.dll");
  if (adverts->dnsapi == nullptr) return false;
  ConstructFunction construct = nullptr;
  if (!found(adverts->dnsapi, "DnsServiceRegister", &adverts->registerService) ||
      !found(adverts->dnsapi, "DnsServiceDeRegister", &adverts->deregisterService) ||
      !found(adverts->dnsapi, "DnsServiceConstructInstance", &construct) ||
      !found(adverts->dnsapi, "DnsServiceFreeInstance", &adverts->freeInstance)) {
    FreeLibrary(adverts->dnsapi);
    adverts->dnsapi = nullptr;
    return false;
  }
  adverts->host = computerHost();
  const std::wstring host = wide(adverts->host);
  for (const DnsSdService& service : adverts->request.services) {
    std::vector<std::wstring> keys, values;
    for (const std::string& entry : service.txt) {
      // Split at the first equals sign only: "path=/a=b" gives the key "path" and the value
      // "/a=b". An entry without one becomes a key with an empty value.
      const std::size_t equals = entry.find('=');
      keys.push_back(wide(entry.substr(0, equals)));
      values.push_back(wide(equals == std::string::npos ? std::string() : entry.substr(equals + 1)));
    }
    // The pointers are taken only after both string vectors are complete, because a vector that
    // grows moves its strings and would leave earlier pointers dangling.
    std::vector<PCWSTR> keyTexts, valueTexts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      keyTexts.push_back(keys[i].c_str());
      valueTexts.push_back(values[i].c_str());
    }
    const std::wstring full = wide(adverts->name + "." + service.type + ".local");
    // The braces zero the whole entry, so `answers` starts at 0, which the rest of the code reads
    // as not yet answered.
    WindowsService* entry = new WindowsService{};
    entry->freeInstance = adverts->freeInstance;
    entry->instance = construct(full.c_str(), host.c_str(), nullptr, nullptr, service.port, 0, 0,
                                static_cast<DWORD>(keyTexts.size()), keyTexts.data(), valueTexts.data());
    entry->request.Version = DNS_QUERY_REQUEST_VERSION1;
    entry->request.InterfaceIndex = 0;
    entry->request.pServiceInstance = entry->instance;
    entry->request.pRegisterCompletionCallback = windowsAnswered;
    entry->request.pQueryContext = entry;
    const DWORD started = entry->instance != nullptr ? adverts->registerService(&entry->request, nullptr) : ERROR_OUTOFMEMORY;
    // Pending is the accepted case: the outcome comes later through windowsAnswered, and the entry
    // must outlive this loop. Any other value counts as a refusal, so the entry is freed here and
    // the remaining services are still tried.
    if (started != kRequestPending) {
      adverts->request.warn("not advertised by DNS-SD: Windows refused " + service.type + " (error " +
                            std::to_string(started) + ")");
      if (entry->instance != nullptr) adverts->freeInstance(entry->instance);
      delete entry;
      continue;
    }
    adverts->windows.push_back(entry);
  }
  return true;
}

// Declared ahead because registerBonjour hands it over, while its definition uses names that
// follow.
void __stdcall bonjourAnswered(BonjourRef*, uint32_t, int32_t error, const char* name, const char*, const char*,
                               void* context);

// Every service under the current name; false once a failure is said.
bool registerBonjour(DnsSdAdverts* adverts) {
  for (const DnsSdService& service : adverts->request.services) {
    std::string txt;
    for (const std::string& entry : service.txt) {
      // DNS TXT data is a run of strings, each behind one length byte: "a=1" becomes the byte 3
      // and then those three characters. One byte counts to 255 at most, so a longer entry is cut
      // there.
      txt += static_cast<char>(entry.size() > 255 ? 255 : entry.size());
      txt += entry.substr(0, 255);
    }
    BonjourRef* ref = nullptr;
    // Bonjour takes the port in network byte order, hence htons, whereas startWindows passes it as
    // it is.
    const int32_t error = adverts->bonjourRegister(&ref, kBonjourNoAutoRename, 0, adverts->name.c_str(), service.type.c_str(),
                                                   nullptr, nullptr, htons(service.port),
                                                   static_cast<uint16_t>(txt.size()), txt.data(), bonjourAnswered, adverts);
    // References made earlier in this call stay in the list; both callers answer false with
    // dropBonjour, so no half-registered set is left standing.
    if (error != 0) {
      adverts->request.warn("not advertised by DNS-SD: Bonjour's service does not answer (error " +
                            std::to_string(error) + "); start the Bonjour Service");
      return false;
    }
    adverts->bonjour.push_back(ref);
  }
  return true;
}

// Deallocating a reference also ends its registration. Clearing the count removes a pending -1, so
// the next round starts from 0.
void dropBonjour(DnsSdAdverts* adverts) {
  for (BonjourRef* ref : adverts->bonjour) adverts->bonjourDeallocate(ref);
  adverts->bonjour.clear();
  adverts->bonjourRegistered = 0;
}

// Called from within bonjourProcess, on the loop's own thread. It must not deallocate references
// here, as stepDnsSdAdverts is still walking them; on a clash it only changes the name and leaves
// a mark.
void __stdcall bonjourAnswered(BonjourRef*, uint32_t, int32_t error, const char*, const char*, const char*,
                               void* context) {
  DnsSdAdverts* adverts = static_cast<DnsSdAdverts*>(context);
  if (error == kBonjourNameConflict) {
    // Each service may report the clash: the name moves on once a round.
    if (adverts->bonjourRegistered >= 0) adverts->name = nextInstanceName(adverts->name);
    adverts->bonjourRegistered = -1;  // dropped and registered again after this step
    return;
  }
  if (error != 0) {
    adverts->request.warn("DNS-SD adverts failed: Bonjour's error " + std::to_string(error));
    return;
  }
  // With three services and no clash, the third confirmation makes the count 3 and the line is
  // said once for all of them.
  if (++adverts->bonjourRegistered == static_cast<int>(adverts->bonjour.size()))
    adverts->request.say(advertisedLine(adverts->name, adverts->request.name, adverts->host, adverts->request.services));
}

bool startBonjour(DnsSdAdverts* adverts) {
  adverts->dnssd = LoadLibraryA("dnssd.dll");
  if (adverts->dnssd == nullptr) return false;
  if (!found(adverts->dnssd, "DNSServiceRegister", &adverts->bonjourRegister) ||
      !found(adverts->dnssd, "DNSServiceRefSockFD", &adverts->bonjourSocket) ||
      !found(adverts->dnssd, "DNSServiceProcessResult", &adverts->bonjourProcess) ||
      !found(adverts->dnssd, "DNSServiceRefDeallocate", &adverts->bonjourDeallocate)) {
    FreeLibrary(adverts->dnssd);
    adverts->dnssd = nullptr;
    return false;
  }
  adverts->host = computerHost();
  // A failed registration still returns true: the library was found and the warning said, so the
  // caller must not add that no responder exists. The adverts then live on with nothing
  // registered.
  if (!registerBonjour(adverts)) dropBonjour(adverts);
  return true;
}

}  // namespace

// The caller owns the result and ends it with withdrawDnsSdAdverts, which accepts null. The other
// functions dereference it, so a null result must not reach them.
DnsSdAdverts* startDnsSdAdverts(const DnsSdRequest& request) {
  DnsSdAdverts* adverts = new DnsSdAdverts{};
  adverts->request = request;
  adverts->name = request.name;
  if (startWindows(adverts) || startBonjour(adverts)) return adverts;
  request.say(
      "not advertised by DNS-SD: this Windows has neither its own DNS-SD (Windows 10 1903 and later) nor "
      "Bonjour's dnssd.dll (Bonjour for Windows, or Bonjour Print Services); serving goes on");
  delete adverts;
  return nullptr;
}

// Windows' answers do not wake the loop's wait, so a short timeout is given while one is
// outstanding. Bonjour needs none, as its sockets wake the wait. Items are appended in the order
// of the references.
void dnsSdWaitItems(DnsSdAdverts* adverts, std::vector<DnsSdWaitItem>* items, long* waitMicros) {
  *waitMicros = -1;
  for (WindowsService* service : adverts->windows) {
    if (service->answers.load() == 0) *waitMicros = kAnswerLookMicros;
  }
  for (BonjourRef* ref : adverts->bonjour)
    items->push_back(DnsSdWaitItem{static_cast<std::intptr_t>(adverts->bonjourSocket(ref)), true, false, false, false});
}

// Expects the items of the latest dnsSdWaitItems call, unchanged in order, because item i is
// matched with Bonjour reference i.
void stepDnsSdAdverts(DnsSdAdverts* adverts, const std::vector<DnsSdWaitItem>& items) {
  if (!adverts->windows.empty() && !adverts->said) {
    bool all = true, failed = false;
    for (WindowsService* service : adverts->windows) {
      if (service->answers.load() == 0) all = false;
      else if (service->status.load() != ERROR_SUCCESS) failed = true;
    }
    if (all) {
      adverts->said = true;
      const std::string registered = adverts->windows[0]->registeredName;
      // The registered name is a full one, and Windows may have altered it to avoid a clash:
      // "Bench._http._tcp.local" is cut at "._" to leave "Bench".
      const std::size_t dot = registered.find("._");
      if (!registered.empty()) adverts->name = registered.substr(0, dot);
      if (failed) {
        adverts->request.warn("DNS-SD adverts failed: Windows' error " + std::to_string(adverts->windows[0]->status.load()));
      } else {
        adverts->request.say(advertisedLine(adverts->name, adverts->request.name, adverts->host, adverts->request.services));
      }
    }
  }
  for (std::size_t i = 0; i < items.size() && i < adverts->bonjour.size(); ++i) {
    if (items[i].readable) adverts->bonjourProcess(adverts->bonjour[i]);
  }
  // Done after the loop above, since it replaces the very list that loop walks.
  if (adverts->bonjourRegistered < 0) {
    dropBonjour(adverts);
    if (!registerBonjour(adverts)) dropBonjour(adverts);
  }
}

// The name can change while stepping, after a clash or when Windows' answer arrives, so a copy
// taken at the start may go stale.
std::string dnsSdInstanceName(const DnsSdAdverts* adverts) { return adverts->name; }
std::string dnsSdHostName(const DnsSdAdverts* adverts) { return adverts->host; }

void withdrawDnsSdAdverts(DnsSdAdverts* adverts) {
  if (adverts == nullptr) return;
  std::vector<WindowsService*> answered;
  for (WindowsService* service : adverts->windows) {
    // A registration Windows has not answered yet is left to the process's end.
    if (service->answers.load() == 0) continue;
    if (adverts->deregisterService(&service->request, nullptr) == kRequestPending) answered.push_back(service);
  }
  // One deadline serves all services together, so the stop waits about two seconds in total, not
  // for each. The unsigned subtraction stays right when the tick count wraps to 0.
  const DWORD started = GetTickCount();
  for (WindowsService* service : answered) {
    while (service->answers.load() < 2 && GetTickCount() - started < kWithdrawWaitMs) Sleep(10);
    if (service->answers.load() < 2) continue;  // still Windows' own: never freed
    adverts->freeInstance(service->instance);
    delete service;
  }
  // On the Windows path the list is empty, so the unset bonjourDeallocate is not called.
  dropBonjour(adverts);
  delete adverts;
}
