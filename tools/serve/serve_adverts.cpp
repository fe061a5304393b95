/*
 * Joins the DNS-SD adverts to the server's loop as a wait source. startServeAdverts derives the
 * scope from the bound address and hands the loop prepare and step. Before each wait, prepare
 * lists the adverts' sockets and deadline; afterwards step copies back what became ready and
 * refreshes the names. The two match sockets by index, so `items` must not change between them.
 */
#include "tools/serve/serve_adverts.h"

#include <string>

#include "tools/serve/serve_log.h"

namespace {

// "127.0.0.1" of "127.0.0.1:5025", "::1" of "[::1]:5025".
std::string hostPart(const NetAddress& address) {
  const std::string text = netAddressText(address);
  // For "[::1]:5025" the bracket closes at index 4, so 3 characters from index 1 give "::1".
  // Otherwise the last colon ends the host.
  if (!text.empty() && text[0] == '[') return text.substr(1, text.find(']') - 1);
  return text.substr(0, text.rfind(':'));
}

long prepare(void* context, std::vector<NetWaitItem>* items) {
  ServeAdverts* adverts = static_cast<ServeAdverts*>(context);
  adverts->items.clear();
  // Negative means no deadline: the loop takes the smallest wait among those that are zero or
  // more.
  long waitMicros = -1;
  dnsSdWaitItems(adverts->adverts, &adverts->items, &waitMicros);
  for (const DnsSdWaitItem& item : adverts->items)
    items->push_back(NetWaitItem{item.socket, item.wantRead, item.wantWrite, false, false});
  // Names that changed in the last step reach the connections in one more
  // turn of the loop, at once.
  if (adverts->namesChanged) waitMicros = 0;
  // Cleared once used; left set, it would make every wait zero and the loop would spin.
  adverts->namesChanged = false;
  return waitMicros;
}

void keepNames(ServeAdverts* adverts) {
  const std::string name = dnsSdInstanceName(adverts->adverts);
  const std::string host = dnsSdHostName(adverts->adverts);
  if (adverts->instanceName != nullptr && *adverts->instanceName != name) {
    *adverts->instanceName = name;
    adverts->namesChanged = true;
  }
  if (adverts->hostName != nullptr && *adverts->hostName != host) {
    *adverts->hostName = host;
    adverts->namesChanged = true;
  }
}

void step(void* context, const NetWaitItem* items, std::size_t count) {
  ServeAdverts* adverts = static_cast<ServeAdverts*>(context);
  for (std::size_t i = 0; i < adverts->items.size() && i < count; ++i) {
    adverts->items[i].readable = items[i].readable;
    adverts->items[i].writable = items[i].writable;
  }
  // Stepped even when no socket is ready, as the wait may have ended at a deadline.
  stepDnsSdAdverts(adverts->adverts, adverts->items);
  keepNames(adverts);
}

}  // namespace

// The source keeps the `adverts` pointer, so the object must stay in place while the loop runs.
// Set instanceName and hostName beforehand, since keepNames already fills them here.
bool startServeAdverts(ServeAdverts* adverts, const ServeRequest& request, const NetAddress& listening,
                       const ServedPorts& ports, WaitSource* source) {
  adverts->adverts = nullptr;
  if (!request.mdns) return false;
  const std::string host = hostPart(listening);
  const AdvertScope scope = advertScopeOf(host);
  if (scope.reach == AdvertReach::Nowhere) {
    say("not advertised by DNS-SD: serve listens on " + host +
        ", which only this machine reaches (--listen 0.0.0.0:PORT or a LAN address of this machine to be found)");
    return false;
  }
  adverts->adverts = startDnsSdAdverts(
      DnsSdRequest{request.mdnsName, advertisedServices(ports, request.identity), scope, say, warn});
  if (adverts->adverts == nullptr) return false;
  keepNames(adverts);
  adverts->namesChanged = false;  // no connection yet to hear of them
  *source = WaitSource{prepare, step, adverts};
  return true;
}

void stopServeAdverts(ServeAdverts* adverts) {
  withdrawDnsSdAdverts(adverts->adverts);
  adverts->adverts = nullptr;
}
