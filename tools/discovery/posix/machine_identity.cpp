/*
 * Gives the machine's identity as trimmed text from the first listed file that opens and holds
 * more than white space, or a message when none does.
 */
#include "tools/discovery/machine_identity.h"

#include <fstream>
#include <sstream>

namespace {

// systemd's file, then D-Bus's older one, which systems without systemd keep.
const char* const kIdentityFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  // Both ends are inclusive, hence the + 1: " id\n" has its first and last kept characters at 1
  // and 2, so two are taken.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool readMachineIdentity(std::string* identity, std::string* trouble) {
  for (const char* path : kIdentityFiles) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    *identity = trimmed(text.str().substr(0, 256));
    if (!identity->empty()) return true;
  }
  *trouble = "neither /etc/machine-id nor /var/lib/dbus/machine-id holds one";
  return false;
}
