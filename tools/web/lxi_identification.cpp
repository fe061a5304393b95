/*
 * Writes the identification document as one string, from top to bottom, out of the identity record
 * alone. Element texts go through element(), which escapes them, while the attributes are picked
 * from fixed words.
 */
#include "tools/web/lxi_identification.h"

#include "tools/common/markup_text.h"

namespace {

std::string element(const char* name, const std::string& text, const char* indent) {
  return std::string(indent) + "<" + name + ">" + markupEscaped(text) + "</" + name + ">\n";
}

}  // namespace

std::string lxiIdentificationXml(const InstrumentIdentity& id) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += std::string("<LXIDevice xmlns=\"") + kLxiIdentificationNamespace + "\">\n";
  xml += element("Manufacturer", id.manufacturer, "  ");
  xml += element("Model", id.model, "  ");
  xml += element("SerialNumber", id.serial, "  ");
  xml += element("FirmwareRevision", id.version, "  ");
  // The schema's order: the address strings, then the network's facts. The
  // subnet, gateway and DHCP are the system's own and not told.
  const std::string ip = id.addresses.empty() ? std::string() : id.addresses[0];
  xml += std::string("  <Interface InterfaceType=\"LXI\" IPType=\"") +
         (ip.find(':') != std::string::npos ? "IPv6" : "IPv4") + "\">\n";
  for (const std::string& resource : id.resources) xml += element("InstrumentAddressString", resource, "    ");
  xml += element("Hostname", id.hostName, "    ");
  xml += element("IPAddress", ip, "    ");
  if (!id.macAddresses.empty()) xml += element("MACAddress", id.macAddresses[0], "    ");
  xml += "  </Interface>\n";
  xml += "</LXIDevice>\n";
  return xml;
}
