#pragma once
// Why a file cannot be read, in the system's words, found after the fact
// with the C library (which keeps errno on Linux and on Windows alike).
#include <string>

// "No such file or directory", "Permission denied", "Is a directory", ...;
// "it is no plain file" when it opens and reads but the settings seam
// refused it (a device, a pipe).
std::string fileTrouble(const std::string& path);
