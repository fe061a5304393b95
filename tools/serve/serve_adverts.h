#pragma once
// serve's DNS-SD adverts: the services of the listeners that really listen,
// handed to the adverts' seam and stepped in serve's one wait.
#include <string>
#include <vector>

#include "tools/discovery/dns_sd_adverts.h"
#include "tools/serve/net_socket.h"
#include "tools/serve/serve_request.h"

struct ServeAdverts {
  DnsSdAdverts* adverts;             // nullptr: nothing advertised
  std::vector<DnsSdWaitItem> items;  // those of the last wait
};

// Starts them for the address serve listens on and the ports that really
// listen; on loopback only, one line says that nothing is advertised and why.
// `say` and `warn` are the server's lines for the user and for trouble.
void startServeAdverts(ServeAdverts* adverts, const ServeRequest& request, const NetAddress& listening,
                       const ServedPorts& ports, void (*say)(const std::string&), void (*warn)(const std::string&));

// Adds the adverts' sockets to the loop's wait, and shortens `timeoutMicros`
// (-1: none) to their next deadline.
void addAdvertWaits(ServeAdverts* adverts, std::vector<NetWaitItem>* items, long* timeoutMicros);

// After the wait: the loop's items from `first` on are the adverts'.
void stepServeAdverts(ServeAdverts* adverts, const std::vector<NetWaitItem>& items, std::size_t first);

// At stop: every advert withdrawn, so that browsers drop them at once.
void stopServeAdverts(ServeAdverts* adverts);
