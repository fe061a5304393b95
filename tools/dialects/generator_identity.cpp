/*
 * Fills the identity with fixed names, the serial given and the build's version, and joins its
 * fields with commas.
 */
#include "tools/dialects/generator_identity.h"

#include "wavedesk_version.h"

GeneratorIdentity wavedeskIdentity(const std::string& serial) {
  return GeneratorIdentity{"wavedesk", "wavedesk-send", serial, WAVEDESK_VERSION_TEXT};
}

std::string idnAnswer(const GeneratorIdentity& identity) {
  return identity.manufacturer + "," + identity.model + "," + identity.serial + "," + identity.firmware;
}
