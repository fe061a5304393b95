/*
 * Holds the table that ties each option to its port and transport. Lookups and default asks point
 * into its rows, which live as long as the program.
 */
#include "tools/serve/serve_listeners.h"

#include <cstring>

#include "tools/rpc/rpc_numbers.h"

// Each transport is defined in a file of its own.
extern const Transport kServeRawSocket;  // raw_socket.cpp
extern const Transport kServeVxi11;      // vxi11_transport.cpp
extern const Transport kServeTelnet;     // telnet.cpp
extern const Transport kServeHttp;       // http_transport.cpp

const ServeListener kServeListeners[] = {
    {"--listen", ListenerOption::Address, 5025, "SCPI over a raw socket", &kServeRawSocket, &ServedPorts::scpiRaw},
    {"--vxi11", ListenerOption::Flag, kPortmapperPort, "VXI-11", &kServeVxi11, &ServedPorts::portmapper},
    {"--telnet", ListenerOption::OptionalPort, 5024, "SCPI over telnet", &kServeTelnet, &ServedPorts::telnet},
    // Last: its page names where the others listen.
    {"--http", ListenerOption::OnUnlessOff, 80, "the web page", &kServeHttp, &ServedPorts::http, "--no-http"},
};
// Other files see the array declared without a size, so they cannot take sizeof of it themselves.
const std::size_t kServeListenerCount = sizeof kServeListeners / sizeof kServeListeners[0];

// Matches the whole option, case included; "--no-http" gives nullptr, because offOption is not
// searched.
const ServeListener* serveListenerOf(const char* option) {
  for (const ServeListener& listener : kServeListeners) {
    if (std::strcmp(listener.option, option) == 0) return &listener;
  }
  return nullptr;
}

// Keeps the table's order: raw socket on at 5025, VXI-11 and telnet off, web page on at 80.
std::vector<ListenerAsk> defaultListenerAsks() {
  std::vector<ListenerAsk> asks;
  for (const ServeListener& listener : kServeListeners)
    asks.push_back(ListenerAsk{&listener,
                               listener.takes == ListenerOption::Address || listener.takes == ListenerOption::OnUnlessOff,
                               listener.defaultPort});
  return asks;
}
