#pragma once
// serve's DNS-SD adverts as one of the loop's wait sources (wait_source.h):
// the services of the listeners as they really listen (each row of the
// listeners' table names the services its port carries), handed to the
// adverts' seam, whose sockets and deadline join the loop's one wait.
#include <vector>

#include "tools/discovery/dns_sd_adverts.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/serve_request.h"
#include "tools/serve/wait_source.h"

struct ServeAdverts {
  DnsSdAdverts* adverts;             // nullptr: nothing advertised
  std::vector<DnsSdWaitItem> items;  // those of the last wait
  // Where the names the responder uses are kept for those who show them
  // (nullptr: nobody): the instance name and the host's .local name, as
  // they are after every step; a change wakes the loop for one more turn.
  std::string* instanceName;
  std::string* hostName;
  bool namesChanged;
};

// Starts them, unless request.mdns is off, for the address the listeners
// listen on (`listening`, as bound) and the ports they really have. On
// loopback only, one line says that nothing is advertised and why. True
// when there is something for the loop to wait on: then `source` is set.
bool startServeAdverts(ServeAdverts* adverts, const ServeRequest& request, const NetAddress& listening,
                       const ServedPorts& ports, WaitSource* source);

// At the stop: every advert withdrawn, so that browsers drop them at once.
void stopServeAdverts(ServeAdverts* adverts);
