#pragma once
// The instrument's serial number: LXI asks each instrument for one of its
// own. Given on the command line, or derived from this machine's identity
// and the port as the user names it, so that two generators on one PC differ
// and one keeps its serial across restarts (a /dev/serial/by-id/ name keeps it
// across re-plugging too, where a ttyUSB number may not).
#include <string>

// The longest serial --serial takes.
constexpr std::size_t kLongestSerial = 40;

// Empty when `text` can be a serial (it goes into *IDN?'s comma-separated
// fields, TXT records, XML and instance names): 1 to kLongestSerial letters,
// digits and - _ . + / : #. Otherwise what a serial is, for the error.
std::string serialTrouble(const std::string& text);

// Twelve hexadecimal digits, upper case, from a name-based UUID (RFC 4122,
// SHA-1) of the machine's identity and the port's name: the same two give
// the same serial on every run, and the identity never shows in it.
std::string derivedSerial(const std::string& machineIdentity, const std::string& portName);

// The serial serve uses: `given` when it is not empty, else the one derived
// from what `readIdentity` gives (readMachineIdentity, machine_identity.h).
// Without a machine identity it is derived from the port alone, and `note`
// says so and how to make it unique; otherwise `note` is left empty.
using IdentityReader = bool (*)(std::string* identity, std::string* trouble);
std::string instrumentSerial(const std::string& given, const std::string& portName, IdentityReader readIdentity,
                             std::string* note);
