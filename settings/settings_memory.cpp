// The store's memory from the C heap: malloc's answer of "none" reaches the
// store instead of ending the program, as operator new would.
#include <cstdlib>

#include "settings/settings_file.h"

void* settingsMemoryResize(void* block, std::size_t bytes) { return std::realloc(block, bytes == 0 ? 1 : bytes); }

void settingsMemoryFree(void* block) { std::free(block); }
