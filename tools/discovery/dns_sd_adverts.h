#pragma once
// Seam: serve's services advertised by DNS-SD through the system's own mDNS
// responder, driven from serve's event loop (no thread of its own): on Linux
// avahi-daemon through Avahi's client library (posix/), on Windows the
// system's DNS-SD API of Windows 10 1903 and later or Bonjour's dnssd.dll,
// both loaded at run time (win32/). serve never answers mDNS itself.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/discovery/dns_sd_services.h"

struct DnsSdRequest {
  std::string name;  // the instance name every service carries
  std::vector<DnsSdService> services;
  AdvertScope scope;  // never AdvertReach::Nowhere
  // Lines for the user: what is advertised (and under which name after a
  // clash), and trouble (no responder, a failure).
  void (*say)(const std::string& line);
  void (*warn)(const std::string& line);
};

// A socket (or, on Linux, a file descriptor) the adverts wait on.
struct DnsSdWaitItem {
  std::intptr_t socket;
  bool wantRead;
  bool wantWrite;
  bool readable;  // set by the loop's wait (an error or hang-up counts as readable)
  bool writable;
};

struct DnsSdAdverts;  // the platform's state

// Starts advertising; never fails the server. Says in one line what it found
// (no responder: what to install or start; then it advertises once one
// appears, where the platform can wait for one). nullptr when nothing will
// ever be advertised, once that is said.
DnsSdAdverts* startDnsSdAdverts(const DnsSdRequest& request);

// What the adverts wait for next: the items to add to the loop's wait, and
// the microseconds until they must be stepped at the latest (-1: no limit).
void dnsSdWaitItems(DnsSdAdverts* adverts, std::vector<DnsSdWaitItem>* items, long* waitMicros);

// After the loop's wait: `items` as dnsSdWaitItems gave them, with what the
// wait found. Runs what is due (a clash's new name, a responder that came or
// went).
void stepDnsSdAdverts(DnsSdAdverts* adverts, const std::vector<DnsSdWaitItem>& items);

// The name the services carry now (after a clash, "NAME #2"), and the host
// name the responder answers for ("benchpc.local"); empty until known.
std::string dnsSdInstanceName(const DnsSdAdverts* adverts);
std::string dnsSdHostName(const DnsSdAdverts* adverts);

// Withdraws every advert, so that browsers drop them at once (the responder
// sends their goodbyes), and frees the state. nullptr does nothing.
void withdrawDnsSdAdverts(DnsSdAdverts* adverts);
