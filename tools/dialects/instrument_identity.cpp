/*
 * Pairs the caller's serial with fixed names and the build's version, and writes the record as
 * comma-separated text.
 */
#include "tools/dialects/instrument_identity.h"

#include "wavedesk_version.h"

InstrumentIdentity wavedeskIdentity(const std::string& serial) {
  return InstrumentIdentity{"wavedesk", "wavedesk-send", serial, WAVEDESK_VERSION_TEXT};
}

std::string identityAnswer(const InstrumentIdentity& identity) {
  return identity.manufacturer + "," + identity.model + "," + identity.serial + "," + identity.firmware;
}
