#include <cstdlib>

#include "tools/send/sender_environment.h"

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}
