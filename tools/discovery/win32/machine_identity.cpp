#include "tools/discovery/machine_identity.h"

#include <windows.h>

namespace {

constexpr char kKey[] = "SOFTWARE\\Microsoft\\Cryptography";
constexpr char kValue[] = "MachineGuid";

bool readFrom(REGSAM view, std::string* identity) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
  char text[128] = {};
  DWORD type = 0;
  DWORD size = sizeof text - 1;
  const LONG read = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return false;
  *identity = std::string(text, size).c_str();  // without the terminator the value may carry
  return !identity->empty();
}

}  // namespace

bool readMachineIdentity(std::string* identity, std::string* trouble) {
  // A 32-bit program on 64-bit Windows sees the registry's 32-bit view, which
  // has no MachineGuid: the 64-bit view first. 32-bit Windows ignores the
  // flag; Windows 2000, which refuses it, is asked again without.
  if (readFrom(KEY_WOW64_64KEY, identity) || readFrom(0, identity)) return true;
  *trouble = std::string("no ") + kValue + " in HKLM\\" + kKey;
  return false;
}
