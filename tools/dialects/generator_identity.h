#pragma once
// Who the generator says it is: *IDN?'s four fields. The same four are the
// LXI identification's, the DNS-SD TXT records' and the web page's, so they
// are made here only.
#include <string>

struct GeneratorIdentity {
  std::string manufacturer;
  std::string model;
  std::string serial;
  std::string firmware;  // the program's version
};

// The serial an instrument has before serve gives it its own (unit tests,
// the fuzz target): IEEE 488.2's "0" for "none".
inline constexpr char kNoSerial[] = "0";

// This program as an instrument, with the serial given.
GeneratorIdentity wavedeskIdentity(const std::string& serial);

// "wavedesk,wavedesk-send,SERIAL,VERSION", the *IDN? answer.
std::string idnAnswer(const GeneratorIdentity& identity);
