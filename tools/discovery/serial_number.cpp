#include "tools/discovery/serial_number.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid.hpp>

namespace {

// This program's namespace for its name-based UUIDs: any fixed UUID does, so
// that a serial says nothing of the identity it came from.
constexpr boost::uuids::uuid kSerialNamespace = {
    {0x6b, 0x2c, 0x1a, 0x90, 0x3e, 0x4f, 0x5d, 0x11, 0x8a, 0x7b, 0x0c, 0x9d, 0xe1, 0xf2, 0x03, 0x14}};

// The digits come from the hash's first six bytes, before the UUID's version
// and variant bits.
constexpr int kSerialBytes = 6;

bool serialCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string("-_.+/:#").find(c) != std::string::npos;
}

}  // namespace

std::string serialTrouble(const std::string& text) {
  bool fits = !text.empty() && text.size() <= kLongestSerial;
  for (char c : text) fits = fits && serialCharacter(c);
  if (fits) return std::string();
  return "expected 1 to " + std::to_string(kLongestSerial) + " letters, digits and - _ . + / : #";
}

std::string derivedSerial(const std::string& machineIdentity, const std::string& portName) {
  const std::string name = machineIdentity + "\n" + portName;
  const boost::uuids::uuid id = boost::uuids::name_generator_sha1(kSerialNamespace)(name.data(), name.size());
  static const char kDigits[] = "0123456789ABCDEF";
  std::string serial;
  for (int i = 0; i < kSerialBytes; ++i) {
    serial += kDigits[id.data[i] >> 4];
    serial += kDigits[id.data[i] & 0x0F];
  }
  return serial;
}

std::string instrumentSerial(const std::string& given, const std::string& portName, IdentityReader readIdentity,
                             std::string* note) {
  note->clear();
  if (!given.empty()) return given;
  std::string identity, trouble;
  if (!readIdentity(&identity, &trouble)) {
    *note = "no identity of this machine (" + trouble +
            "): the serial number comes from the port's name alone; give one with --serial";
    identity.clear();
  }
  return derivedSerial(identity, portName);
}
