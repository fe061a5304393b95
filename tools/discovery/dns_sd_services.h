#pragma once
// What serve advertises by DNS-SD: which services from which listeners, the
// TXT record LXI gives them, the instance name, and where the adverts go.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dialects/generator_identity.h"

// The ports serve really listens on; 0 where a listener is off.
struct ServedPorts {
  uint16_t scpiRaw;     // the raw socket
  uint16_t telnet;      // SCPI over telnet
  uint16_t http;        // the web page
  uint16_t portmapper;  // VXI-11's portmapper, where VXI-11 clients first ask
};

struct DnsSdService {
  std::string type;              // "_scpi-raw._tcp"
  uint16_t port;
  std::vector<std::string> txt;  // "key=value", in this order
};

// One service per listener that is on, in the order of the table of
// services (the web page's _lxi._tcp and _http._tcp, _scpi-raw._tcp,
// _scpi-telnet._tcp, _vxi-11._tcp), each with the LXI TXT record of the
// identity; _http._tcp adds path=/.
std::vector<DnsSdService> advertisedServices(const ServedPorts& ports, const GeneratorIdentity& identity);

// txtvers=1, Manufacturer, Model, SerialNumber, FirmwareVersion: *IDN?'s four
// fields, as the LXI Device Specification gives the record.
std::vector<std::string> lxiTxtRecord(const GeneratorIdentity& identity);

// "wavedesk SERIAL", the instance name where --mdns-name gives none.
std::string defaultInstanceName(const GeneratorIdentity& identity);

// The longest instance name DNS-SD allows, in bytes of UTF-8.
constexpr std::size_t kLongestInstanceName = 63;

// Empty when `name` can be an instance name: 1 to 63 bytes of UTF-8 with no
// control character. Otherwise what a name is, for the error.
std::string instanceNameTrouble(const std::string& name);

// Where the adverts go, from the address serve listens on (numeric, without
// the port: "127.0.0.1", "::", "192.168.1.20").
enum class AdvertReach {
  Nowhere,        // loopback only: nobody else could connect
  EveryInterface, // 0.0.0.0 or [::]: every interface but loopback
  OneAddress,     // one address of this machine: the interface that has it
};
struct AdvertScope {
  AdvertReach reach;
  bool ipv6;            // the listener's family: the adverts go out in it only
  std::string address;  // OneAddress: the address
};
AdvertScope advertScopeOf(const std::string& numericAddress);

// The one line that says what is advertised, and under which name: `asked`
// when no clash renamed it, else the name the clash left ("NAME #2");
// `host` is the responder's host name, empty where it is not known.
//   advertised by DNS-SD as "wavedesk 3F2A9C1B7E40" on benchpc.local: _scpi-raw._tcp on port 5025
std::string advertisedLine(const std::string& name, const std::string& asked, const std::string& host,
                           const std::vector<DnsSdService>& services);

// The next name after a clash where the responder offers none: "NAME" to
// "NAME #2", "NAME #2" to "NAME #3", within kLongestInstanceName bytes (a
// character cut in half is left out whole).
std::string nextInstanceName(const std::string& name);
