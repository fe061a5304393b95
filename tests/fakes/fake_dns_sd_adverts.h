#pragma once
// A fake of the adverts' seam (tools/discovery/dns_sd_adverts.h): what the
// server asked to advertise, its turns in the wait, and the withdrawal. One
// global instance; resetFakeDnsSd() in each test.
#include <string>
#include <vector>

#include "tools/discovery/dns_sd_adverts.h"

struct FakeDnsSd {
  int starts = 0;
  DnsSdRequest request{};            // the last start's
  bool startFails = false;           // start gives nullptr (nothing to advertise with)
  std::vector<DnsSdWaitItem> items;  // what the adverts wait on
  long waitMicros = -1;              // their deadline
  int prepared = 0;                  // waits asked for their items
  int steps = 0;
  std::vector<DnsSdWaitItem> stepped;  // the items of the last step
  bool withdrawn = false;
  int stepsAtWithdrawal = -1;
};

extern FakeDnsSd fakeDnsSd;
void resetFakeDnsSd();
