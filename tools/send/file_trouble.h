#pragma once
// Why a file cannot be read, in the system's words, found after the fact
// with the C library (which keeps errno on Linux and on Windows alike).
#include <string>

// "No such file or directory", "Permission denied", "Is a directory", ...
// for a file (a list of frequencies) that could not be opened; "it is no
// plain file" for a device or a pipe.
std::string fileTrouble(const std::string& path);
