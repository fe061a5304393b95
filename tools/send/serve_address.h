#pragma once
// The text of serve's --listen: "ADDR:PORT", or "[IPV6]:PORT".
#include <cstdint>
#include <string>

// Splits the text into a host and a port (0 to 65535; 0 lets the system
// choose one). False with a one-line `error` when it has no such form. The
// host is checked as a numeric address only when the server starts.
bool splitListenAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error);
