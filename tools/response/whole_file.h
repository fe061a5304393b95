#pragma once
// Output files written whole or not at all: the text goes to a file beside
// the target first, which then takes the target's name in one step.
#include <string>

// False with the reason; the target is then as it was, and no part file is left.
bool writeWholeFile(const std::string& path, const std::string& content, std::string* reason);
