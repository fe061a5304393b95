#include "tools/serve/serve_adverts.h"

namespace {

// "127.0.0.1" of "127.0.0.1:5025", "::1" of "[::1]:5025".
std::string hostPart(const NetAddress& address) {
  const std::string text = netAddressText(address);
  if (!text.empty() && text[0] == '[') return text.substr(1, text.find(']') - 1);
  return text.substr(0, text.rfind(':'));
}

}  // namespace

void startServeAdverts(ServeAdverts* adverts, const ServeRequest& request, const NetAddress& listening,
                       const ServedPorts& ports, void (*say)(const std::string&), void (*warn)(const std::string&)) {
  adverts->adverts = nullptr;
  if (!request.mdns) return;
  const std::string host = hostPart(listening);
  const AdvertScope scope = advertScopeOf(host);
  if (scope.reach == AdvertReach::Nowhere) {
    say("not advertised by DNS-SD: serve listens on " + host +
        ", which only this machine reaches (--listen 0.0.0.0:PORT or a LAN address of this machine to be found)");
    return;
  }
  adverts->adverts = startDnsSdAdverts(
      DnsSdRequest{request.mdnsName, advertisedServices(ports, request.identity), scope, say, warn});
}

void addAdvertWaits(ServeAdverts* adverts, std::vector<NetWaitItem>* items, long* timeoutMicros) {
  adverts->items.clear();
  if (adverts->adverts == nullptr) return;
  long waitMicros = -1;
  dnsSdWaitItems(adverts->adverts, &adverts->items, &waitMicros);
  for (const DnsSdWaitItem& item : adverts->items)
    items->push_back(NetWaitItem{item.socket, item.wantRead, item.wantWrite, false, false});
  if (waitMicros >= 0 && (*timeoutMicros < 0 || waitMicros < *timeoutMicros)) *timeoutMicros = waitMicros;
}

void stepServeAdverts(ServeAdverts* adverts, const std::vector<NetWaitItem>& items, std::size_t first) {
  if (adverts->adverts == nullptr) return;
  for (std::size_t i = 0; i < adverts->items.size() && first + i < items.size(); ++i) {
    adverts->items[i].readable = items[first + i].readable;
    adverts->items[i].writable = items[first + i].writable;
  }
  stepDnsSdAdverts(adverts->adverts, adverts->items);
}

void stopServeAdverts(ServeAdverts* adverts) {
  withdrawDnsSdAdverts(adverts->adverts);
  adverts->adverts = nullptr;
}
