/*
 * Splits an identification reply into four fields and builds the VISA resource names for a host.
 */
#include "tools/web/instrument_identity.h"

void readIdnFields(const std::string& idn, InstrumentIdentity* identity) {
  std::string* fields[] = {&identity->manufacturer, &identity->model, &identity->serial, &identity->version};
  std::size_t start = 0;
  for (std::string* field : fields) {
    // A start beyond the end means the text ran out: "A,B" fills two fields and clears the others.
    if (start > idn.size()) {
      field->clear();
      continue;
    }
    const std::size_t comma = idn.find(',', start);
    // The last field keeps any further commas.
    const bool last = field == fields[3];
    *field = idn.substr(start, last || comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? idn.size() + 1 : comma + 1;
  }
}

std::vector<std::string> visaResources(const std::string& host, int rawPort, bool vxi11) {
  // A colon marks an IPv6 address, bracketed to keep it apart from the "::" separators.
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::vector<std::string> resources = {"TCPIP::" + h + "::" + std::to_string(rawPort) + "::SOCKET"};
  if (vxi11) resources.push_back("TCPIP::" + h + "::INSTR");
  return resources;
}
