/*
 * Two one-row command tables whose handlers write each call they get into the shared probeCalls,
 * so a test can see which row took a header and with what; nothing here empties that list, so a
 * test clears it first.
 */
#include "tests/unit/scpi_probe_tables.h"

std::vector<std::string> probeCalls;

namespace {

// Header C2:OUTP with the parameters LOAD and 50 gives "C2:OUTP LOAD,50".
std::string called(const ScpiCall* call, const char* header) {
  std::string text = header;
  if (call->unit->query) text += '?';
  for (std::size_t i = 0; i < call->unit->params.size(); ++i) {
    text += (i == 0 ? " " : ",") + std::string(call->unit->params[i]);
  }
  return text;
}

ScpiError channelOutput(ScpiCall* call) {
  probeCalls.push_back(called(call, call->suffix == 1 ? "C1:OUTP" : "C2:OUTP"));
  if (call->unit->query) answerScpi(call, "C" + std::to_string(call->suffix) + ":OUTP ON");
  return kScpiNoError;
}

ScpiError probeIdentity(ScpiCall* call) {
  probeCalls.push_back(called(call, "PRB-ID"));
  answerScpi(call, "probe");
  return kScpiNoError;
}

constexpr ScpiRow kChannelLed[] = {
    {":C#:OUTPut", channelOutput, channelOutput},
};

constexpr ScpiRow kOwnedHeader[] = {
    {":PRB-ID", nullptr, probeIdentity},
};

}  // namespace

const ScpiTable kChannelLedTable = {kChannelLed, 1, nullptr, 0, 2};
const ScpiTable kOwnedHeaderTable = {kOwnedHeader, 1, nullptr, 0, 0};
