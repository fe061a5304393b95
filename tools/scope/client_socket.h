#pragma once
// Seam of the scope client's network side: a TCP connection with time-outs.
// posix/ and win32/ define these; no system type shows here. A wait is not
// cut short by Ctrl+C: the query in flight ends first.
#include <cstdint>
#include <string>

using ClientSocket = std::intptr_t;
constexpr ClientSocket kNoClientSocket = -1;

// Connects to HOST (a name or a numeric address) at PORT, within
// `timeoutMillis`. kNoClientSocket with the system's reason.
ClientSocket clientConnect(const std::string& host, uint16_t port, uint32_t timeoutMillis, std::string* reason);

// Sends every byte within `timeoutMillis`; false with the reason.
bool clientSend(ClientSocket socket, const void* data, std::size_t size, uint32_t timeoutMillis, std::string* reason);

// Bytes received (above 0); 0 when nothing came within `timeoutMillis`; -1
// when the peer closed the connection or it failed (with the reason).
int clientReceive(ClientSocket socket, void* buffer, int size, uint32_t timeoutMillis, std::string* reason);

void clientClose(ClientSocket socket);
