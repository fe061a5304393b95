#include <cstdlib>

#include "tools/send/sender_environment.h"

std::vector<std::string> programArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// A terminal is always a shell's: nothing on Linux starts a command-line
// program on one of its own.
bool startedOnAConsoleOfItsOwn(std::string*) { return false; }

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty variables look the same to callers.
  return value == nullptr ? std::string() : std::string(value);
}
