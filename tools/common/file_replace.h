#pragma once
// Seam of the output files: a finished file takes another's name, replacing
// it in one step. posix/ and win32/ define it.
#include <string>

// False with the system's reason.
bool replaceFile(const std::string& from, const std::string& to, std::string* reason);
