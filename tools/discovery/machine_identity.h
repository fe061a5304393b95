#pragma once
// Seam: this machine's own identity, as the system keeps it (Linux's
// /etc/machine-id, Windows' MachineGuid), defined per platform.
#include <string>

// The identity's text, trimmed; false, with where it was looked for, when
// the system keeps none there or it cannot be read.
bool readMachineIdentity(std::string* identity, std::string* trouble);
