#pragma once
// The handle of an open serial port, as AppState keeps it and the port seam
// hands it out.
#include <cstdint>

// An open port, or kNoPort. Wraps the system's device handle.
using PortHandle = std::intptr_t;
constexpr PortHandle kNoPort = 0;
