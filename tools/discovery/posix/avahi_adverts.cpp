// The adverts through avahi-daemon, with Avahi's client library on serve's
// own loop (avahi_loop_poll). The client waits for a daemon that is not
// there yet (AVAHI_CLIENT_NO_FAIL), and comes back to one that restarts.
#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/timeval.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "tools/discovery/dns_sd_adverts.h"
#include "tools/discovery/posix/avahi_loop_poll.h"

struct DnsSdAdverts {
  DnsSdRequest request;
  AvahiLoopPoll* poll;
  AvahiClient* client;
  AvahiEntryGroup* group;
  AvahiIfIndex interface;
  AvahiProtocol protocol;
  std::string name;  // the one the services carry, or are about to
  std::string host;
  bool saidWaiting;  // the line that no daemon answers is out
  AvahiTimeout* retry;  // while there is no system bus to wait on
};

namespace {

constexpr char kNoDaemon[] =
    "no mDNS daemon answers on the system bus: nothing is advertised by DNS-SD until avahi-daemon runs "
    "(apt install avahi-daemon; systemctl start avahi-daemon); serving goes on";

// How often a client with no system bus to wait on tries again.
constexpr int kRetryMs = 1000;

void clientChanged(AvahiClient* client, AvahiClientState state, void* context);
void retryConnect(AvahiTimeout* timeout, void* context);

void sayWaiting(DnsSdAdverts* adverts) {
  if (!adverts->saidWaiting) adverts->request.say(kNoDaemon);
  adverts->saidWaiting = true;
}

// A client that waits for the daemon on the system bus (AVAHI_CLIENT_NO_FAIL).
// Without a bus at all Avahi's client gives up at once: then it is tried
// again every kRetryMs, so that a bus and daemon started later are found too.
void connect(DnsSdAdverts* adverts) {
  int error = 0;
  adverts->client = avahi_client_new(avahiPollOf(adverts->poll), AVAHI_CLIENT_NO_FAIL, clientChanged, adverts, &error);
  if (adverts->client != nullptr) return;
  if (error != AVAHI_ERR_NO_DAEMON && error != AVAHI_ERR_DBUS_ERROR) {
    adverts->request.warn(std::string("not advertised by DNS-SD: Avahi's client cannot start (") + avahi_strerror(error) +
                          ")");
    return;
  }
  sayWaiting(adverts);
  timeval due{};
  const AvahiPoll* api = avahiPollOf(adverts->poll);
  avahi_elapse_time(&due, kRetryMs, 0);
  if (adverts->retry == nullptr) {
    adverts->retry = api->timeout_new(api, &due, retryConnect, adverts);
  } else {
    api->timeout_update(adverts->retry, &due);
  }
}

void retryConnect(AvahiTimeout*, void* context) { connect(static_cast<DnsSdAdverts*>(context)); }

void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context);

// Every service under the current name, committed at once; a name another
// client of the same daemon holds is renamed here as a clash on the network
// is in groupChanged.
void addServices(DnsSdAdverts* adverts, AvahiClient* client) {
  if (adverts->group == nullptr) {
    adverts->group = avahi_entry_group_new(client, groupChanged, adverts);
    if (adverts->group == nullptr) {
      adverts->request.warn(std::string("not advertised by DNS-SD: ") + avahi_strerror(avahi_client_errno(client)));
      return;
    }
  }
  if (!avahi_entry_group_is_empty(adverts->group)) return;
  for (int tries = 0; tries < 100; ++tries) {
    int result = AVAHI_OK;
    for (const DnsSdService& service : adverts->request.services) {
      std::vector<const char*> txt;
      for (const std::string& entry : service.txt) txt.push_back(entry.c_str());
      AvahiStringList* list = avahi_string_list_new_from_array(txt.data(), static_cast<int>(txt.size()));
      result = avahi_entry_group_add_service_strlst(adverts->group, adverts->interface, adverts->protocol,
                                                    static_cast<AvahiPublishFlags>(0), adverts->name.c_str(),
                                                    service.type.c_str(), nullptr, nullptr, service.port, list);
      avahi_string_list_free(list);
      if (result < 0) break;
    }
    if (result == AVAHI_ERR_COLLISION) {
      char* next = avahi_alternative_service_name(adverts->name.c_str());
      adverts->name = next;
      avahi_free(next);
      avahi_entry_group_reset(adverts->group);
      continue;
    }
    if (result >= 0) result = avahi_entry_group_commit(adverts->group);
    if (result < 0) adverts->request.warn(std::string("not advertised by DNS-SD: ") + avahi_strerror(result));
    return;
  }
}

void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context) {
  DnsSdAdverts* adverts = static_cast<DnsSdAdverts*>(context);
  switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
      adverts->request.say(advertisedLine(adverts->name, adverts->request.name, adverts->host, adverts->request.services));
      return;
    case AVAHI_ENTRY_GROUP_COLLISION: {
      // Another instrument on the network has the name: the next free one.
      char* next = avahi_alternative_service_name(adverts->name.c_str());
      adverts->name = next;
      avahi_free(next);
      avahi_entry_group_reset(group);
      addServices(adverts, avahi_entry_group_get_client(group));
      return;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
      adverts->request.warn(std::string("DNS-SD adverts failed: ") +
                            avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
      return;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING: return;
  }
}

void clientChanged(AvahiClient* client, AvahiClientState state, void* context) {
  DnsSdAdverts* adverts = static_cast<DnsSdAdverts*>(context);
  switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
      adverts->host = avahi_client_get_host_name_fqdn(client);
      addServices(adverts, client);
      return;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
      // The daemon renames its host: the services go again once it runs.
      if (adverts->group != nullptr) avahi_entry_group_reset(adverts->group);
      return;
    case AVAHI_CLIENT_CONNECTING: sayWaiting(adverts); return;
    case AVAHI_CLIENT_FAILURE:
      if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
        // The daemon went away: wait for it again, as at the start.
        adverts->request.say("the mDNS daemon went away: advertised by DNS-SD again once it is back");
        adverts->saidWaiting = true;
        adverts->group = nullptr;  // freed with its client
        avahi_client_free(client);
        connect(adverts);
        return;
      }
      adverts->request.warn(std::string("DNS-SD adverts failed: ") + avahi_strerror(avahi_client_errno(client)));
      return;
  }
}

// The interface that has `address`; AVAHI_IF_UNSPEC when none is found.
AvahiIfIndex interfaceWith(const std::string& address, bool ipv6) {
  unsigned char wanted[16] = {};
  if (inet_pton(ipv6 ? AF_INET6 : AF_INET, address.c_str(), wanted) != 1) return AVAHI_IF_UNSPEC;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return AVAHI_IF_UNSPEC;
  AvahiIfIndex found = AVAHI_IF_UNSPEC;
  for (ifaddrs* a = all; a != nullptr && found == AVAHI_IF_UNSPEC; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    const void* bytes = nullptr;
    if (!ipv6 && a->ifa_addr->sa_family == AF_INET) bytes = &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
    if (ipv6 && a->ifa_addr->sa_family == AF_INET6) bytes = &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr;
    if (bytes != nullptr && std::memcmp(bytes, wanted, ipv6 ? 16 : 4) == 0)
      found = static_cast<AvahiIfIndex>(if_nametoindex(a->ifa_name));
  }
  freeifaddrs(all);
  return found == 0 ? AVAHI_IF_UNSPEC : found;
}

}  // namespace

DnsSdAdverts* startDnsSdAdverts(const DnsSdRequest& request) {
  DnsSdAdverts* adverts = new DnsSdAdverts{request, newAvahiLoopPoll(), nullptr, nullptr, AVAHI_IF_UNSPEC,
                                           request.scope.ipv6 ? AVAHI_PROTO_INET6 : AVAHI_PROTO_INET,
                                           request.name, std::string(), false, nullptr};
  if (request.scope.reach == AdvertReach::OneAddress)
    adverts->interface = interfaceWith(request.scope.address, request.scope.ipv6);
  connect(adverts);
  if (adverts->client == nullptr && adverts->retry == nullptr) {
    freeAvahiLoopPoll(adverts->poll);
    delete adverts;
    return nullptr;
  }
  return adverts;
}

void dnsSdWaitItems(DnsSdAdverts* adverts, std::vector<DnsSdWaitItem>* items, long* waitMicros) {
  avahiLoopWaitItems(adverts->poll, items, waitMicros);
}

void stepDnsSdAdverts(DnsSdAdverts* adverts, const std::vector<DnsSdWaitItem>& items) {
  stepAvahiLoop(adverts->poll, items);
}

std::string dnsSdInstanceName(const DnsSdAdverts* adverts) { return adverts->name; }
std::string dnsSdHostName(const DnsSdAdverts* adverts) { return adverts->host; }

void withdrawDnsSdAdverts(DnsSdAdverts* adverts) {
  if (adverts == nullptr) return;
  // Freeing the group asks the daemon, and waits for it, to withdraw the
  // services; it sends their goodbyes.
  if (adverts->group != nullptr) avahi_entry_group_free(adverts->group);
  if (adverts->client != nullptr) avahi_client_free(adverts->client);
  freeAvahiLoopPoll(adverts->poll);
  delete adverts;
}
