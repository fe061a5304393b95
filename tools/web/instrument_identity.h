#pragma once
// Who the instrument is, as its web page and its LXI identification say it:
// one record the page's identity block, the identification document and the
// API's state all read.
#include <string>
#include <vector>

struct InstrumentIdentity {
  std::string manufacturer;  // the fields of the *IDN? answer
  std::string model;
  std::string serial;
  std::string version;
  std::string hostName;                 // this machine's name
  std::vector<std::string> addresses;   // the IP addresses it serves on, as text
  std::vector<std::string> macAddresses;  // where the system tells them
  std::vector<std::string> resources;   // VISA resource strings
  // Its name and instance name on the LAN, where it is advertised by DNS-SD
  // (empty: it is not).
  std::string localName;     // "benchpc.local"
  std::string instanceName;  // "wavedesk on benchpc"
};

// The four fields of an *IDN? answer ("maker,model,serial,version"); the
// missing ones empty.
void readIdnFields(const std::string& idn, InstrumentIdentity* identity);

// "TCPIP::HOST::PORT::SOCKET" for the raw socket and, with VXI-11 served,
// "TCPIP::HOST::INSTR"; IPv6 addresses in brackets.
std::vector<std::string> visaResources(const std::string& host, int rawPort, bool vxi11);
