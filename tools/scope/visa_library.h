#pragma once
// Seam of the scope client's VISA side: a VISA resource (USB0::...::INSTR,
// TCPIP0::HOST::INSTR, ...) through the VISA library the user has installed.
// win32/ loads visa32.dll while the program runs, so that the program starts
// without it (on XP too); posix/ has none.
#include <cstdint>
#include <string>

// The open session, false with the reason (no VISA library, a resource it
// cannot open, with the library's own words).
bool visaOpen(const std::string& resource, uint32_t timeoutMillis, std::intptr_t* session, std::string* reason);
bool visaWrite(std::intptr_t session, const std::string& message, std::string* reason);
// One answer, to its line end or the message's end: 1 read, 0 none within
// the time-out, -1 failed (with the reason).
int visaRead(std::intptr_t session, std::string* answer, std::string* reason);
void visaClose(std::intptr_t session);
