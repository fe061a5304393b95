/*
 * Turns the ports serve listens on and the generator's identity into the list of DNS-SD services
 * to publish, and works out the name and reach they go out with. Everything is computed from the
 * arguments and the constant table, with no network access and no state kept between calls. A name
 * is checked by walking it one UTF-8 sequence at a time; after a clash, feeding each result of
 * nextInstanceName back in counts upwards.
 */
#include "tools/discovery/dns_sd_services.h"

namespace {

// The port is a pointer to member, so a constant table can pick a field from whichever ServedPorts
// is passed in, and two rows can share one listener.
struct ServiceRow {
  const char* type;
  uint16_t ServedPorts::*port;
  const char* extraTxt;  // nullptr: none
};

// The LXI Device Specification's services, and those of VXI-11 and SCPI over
// sockets that DNS-SD's service names registry lists.
const ServiceRow kServices[] = {
    {"_lxi._tcp", &ServedPorts::http, nullptr},
    {"_http._tcp", &ServedPorts::http, "path=/"},
    {"_scpi-raw._tcp", &ServedPorts::scpiRaw, nullptr},
    {"_scpi-telnet._tcp", &ServedPorts::telnet, nullptr},
    {"_vxi-11._tcp", &ServedPorts::portmapper, nullptr},
};

// Where a UTF-8 sequence starting at `i` ends; `i` itself when it is none.
std::size_t utf8End(const std::string& text, std::size_t i) {
  // The lead byte gives the length: E2 82 AC has length 3 and ends at i + 3. C0 and C1 could only
  // begin overlong forms and F5 upwards would pass U+10FFFF, so they get 0, as a stray
  // continuation byte does.
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                            : 0;
  if (length == 0 || i + length > text.size()) return i;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
  }
  // For a one-byte character at the end of the text this reads text[size()], which std::string
  // defines as a null character; the tests below concern leads of three or four bytes only.
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  // No overlong forms, surrogates or code points past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90))
    return i;
  return i + length;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> lxiTxtRecord(const GeneratorIdentity& identity) {
  return {"txtvers=1", "Manufacturer=" + identity.manufacturer, "Model=" + identity.model,
          "SerialNumber=" + identity.serial, "FirmwareVersion=" + identity.firmware};
}

std::vector<DnsSdService> advertisedServices(const ServedPorts& ports, const GeneratorIdentity& identity) {
  std::vector<DnsSdService> services;
  for (const ServiceRow& row : kServices) {
    const uint16_t port = ports.*row.port;
    // A listener that is off drops each row that uses it: with http at 0, both _lxi._tcp and
    // _http._tcp go.
    if (port == 0) continue;
    DnsSdService service{row.type, port, lxiTxtRecord(identity)};
    if (row.extraTxt != nullptr) service.txt.push_back(row.extraTxt);
    services.push_back(service);
  }
  return services;
}

std::string defaultInstanceName(const GeneratorIdentity& identity) { return "wavedesk " + identity.serial; }

std::string instanceNameTrouble(const std::string& name) {
  bool fits = !name.empty() && name.size() <= kLongestInstanceName;
  for (std::size_t i = 0; fits && i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const std::size_t end = utf8End(name, i);
    // A bad sequence leaves end at i, but it also clears fits, so the loop stops instead of
    // testing the same byte forever.
    fits = end != i && c >= 0x20 && c != 0x7F;
    i = end;
  }
  if (fits) return std::string();
  return "expected a name of 1 to " + std::to_string(kLongestInstanceName) +
         " bytes of UTF-8 without control characters";
}

AdvertScope advertScopeOf(const std::string& numericAddress) {
  const bool ipv6 = numericAddress.find(':') != std::string::npos;
  if (numericAddress == "0.0.0.0" || numericAddress == "::") return AdvertScope{AdvertReach::EveryInterface, ipv6, ""};
  if (startsWith(numericAddress, "127.") || numericAddress == "::1" || startsWith(numericAddress, "::ffff:127."))
    return AdvertScope{AdvertReach::Nowhere, ipv6, ""};
  return AdvertScope{AdvertReach::OneAddress, ipv6, numericAddress};
}

std::string advertisedLine(const std::string& name, const std::string& asked, const std::string& host,
                           const std::vector<DnsSdService>& services) {
  std::string line = "advertised by DNS-SD as \"" + name + "\"";
  if (!host.empty()) line += " on " + host;
  if (name != asked) line += " (\"" + asked + "\" is taken on the network)";
  for (std::size_t i = 0; i < services.size(); ++i)
    line += (i == 0 ? ": " : ", ") + services[i].type + " on port " + std::to_string(services[i].port);
  return line;
}

std::string nextInstanceName(const std::string& name) {
  std::string stem = name;
  unsigned long number = 2;
  const std::size_t hash = name.rfind(" #");
  // Only a " #" followed by one to eight digits counts as a number, which keeps the sum within 32
  // bits: "NAME #9" gives "NAME #10". "NAME #2b" is kept whole as the stem and becomes "NAME #2b
  // #2".
  if (hash != std::string::npos && hash + 2 < name.size() &&
      name.find_first_not_of("0123456789", hash + 2) == std::string::npos && name.size() - hash - 2 < 9) {
    stem = name.substr(0, hash);
    number = 0;
    for (std::size_t i = hash + 2; i < name.size(); ++i) number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    ++number;
  }
  const std::string suffix = " #" + std::to_string(number);
  // The stem gives way, never the number: a 63-byte ASCII name is cut to 60 bytes, and " #2"
  // brings it back to 63.
  if (stem.size() + suffix.size() > kLongestInstanceName) {
    stem.resize(kLongestInstanceName - suffix.size());
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    // The loop above may have stopped at a lead byte that has lost its continuation bytes; left
    // in, it would make the name invalid UTF-8.
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem + suffix;
}
