#pragma once
// Seam of the sender: what it learns from the system it runs on, besides its
// command line and the panel's place (settings/panel_home.h). POSIX and Win32
// define it.
#include <string>

// The value of the environment variable `name`; empty when it is not set.
std::string environmentText(const char* name);
