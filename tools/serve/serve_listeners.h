#pragma once
// The listeners serve may open, one row each: the sender's option that
// turns one on, its default port, its name in the start-up line, and its
// transport. Every listener listens on --listen's address.
//
// Places: each row's connections, on all of its sockets, have
// kMostConnectionsAtOnce places of their own; a newcomer past them takes the
// place of the row's connection idle longest, or is refused. So VXI-11's
// portmapper and core channel share theirs, and no listener's clients take
// the places of another's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/discovery/dns_sd_services.h"
#include "tools/serve/transport.h"

constexpr int kMostConnectionsAtOnce = 16;

// Where the listeners listen unless --listen says otherwise: this machine
// only, since SCPI has no authentication.
constexpr const char* kDefaultListenHost = "127.0.0.1";

// How its option reads on the command line.
enum class ListenerOption {
  Address,       // --listen ADDR:PORT: always on, the address every listener shares and its own port
  Flag,          // --vxi11: on; its port from its own option (--portmapper-port N)
  OptionalPort,  // --NAME [PORT]: on, at PORT or the default port
  OnUnlessOff,   // on at the default port; --NAME PORT at PORT, --no-NAME off
};

struct ServeListener {
  const char* option;
  ListenerOption takes;
  uint16_t defaultPort;
  const char* name;  // in "listening on 127.0.0.1:5025 (SCPI over a raw socket)"
  const Transport* transport;
  // The DNS-SD services its first socket's port carries (dns_sd_services.h
  // says which); nullptr: none.
  uint16_t ServedPorts::*advertised;
  const char* offOption = nullptr;  // OnUnlessOff: the option that turns it off ("--no-http")
};

extern const ServeListener kServeListeners[];
extern const std::size_t kServeListenerCount;

// The row of that option, or nullptr.
const ServeListener* serveListenerOf(const char* option);

// Whether a listener is on, and its port.
struct ListenerAsk {
  const ServeListener* listener;
  bool on;
  uint16_t port;
};

// Every row of the table, as the command line has it with no serve option
// given: the Address and OnUnlessOff ones on, the others off, each at its
// default port.
std::vector<ListenerAsk> defaultListenerAsks();
