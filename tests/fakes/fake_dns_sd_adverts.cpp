#include "tests/fakes/fake_dns_sd_adverts.h"

FakeDnsSd fakeDnsSd;

void resetFakeDnsSd() { fakeDnsSd = FakeDnsSd{}; }

// The one state the fake hands out.
struct DnsSdAdverts {};
namespace {
DnsSdAdverts theAdverts;
}

DnsSdAdverts* startDnsSdAdverts(const DnsSdRequest& request) {
  ++fakeDnsSd.starts;
  fakeDnsSd.request = request;
  return fakeDnsSd.startFails ? nullptr : &theAdverts;
}

void dnsSdWaitItems(DnsSdAdverts*, std::vector<DnsSdWaitItem>* items, long* waitMicros) {
  ++fakeDnsSd.prepared;
  items->insert(items->end(), fakeDnsSd.items.begin(), fakeDnsSd.items.end());
  *waitMicros = fakeDnsSd.waitMicros;
}

void stepDnsSdAdverts(DnsSdAdverts*, const std::vector<DnsSdWaitItem>& items) {
  ++fakeDnsSd.steps;
  fakeDnsSd.stepped = items;
}

std::string dnsSdInstanceName(const DnsSdAdverts*) { return fakeDnsSd.request.name; }
std::string dnsSdHostName(const DnsSdAdverts*) { return "fake.local"; }

void withdrawDnsSdAdverts(DnsSdAdverts* adverts) {
  if (adverts == nullptr) return;
  fakeDnsSd.withdrawn = true;
  fakeDnsSd.stepsAtWithdrawal = fakeDnsSd.steps;
}
