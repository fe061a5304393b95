/*
 * Turns plain structs and strings into the JSON text of the web API and keeps no state between
 * calls. The three public functions each build a json value and end in dumped(), whose -1 indent
 * keeps the result on one line and whose replace handler puts a replacement character where a bad
 * byte would otherwise throw.
 */
#include "tools/web/web_state.h"

#include <nlohmann/json.hpp>

#include "tools/web/channel_change.h"

using json = nlohmann::json;

namespace {

// The default json object sorts its keys, so they come out alphabetically, not in this order.
json identityJson(const InstrumentIdentity& id) {
  return json{{"manufacturer", id.manufacturer}, {"model", id.model},
              {"serial", id.serial},             {"version", id.version},
              {"hostName", id.hostName},         {"addresses", id.addresses},
              {"macAddresses", id.macAddresses}, {"resources", id.resources},
              {"localName", id.localName},       {"instanceName", id.instanceName}};
}

// Text that is not UTF-8 (a host name in another code page) is shown, not refused.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string webStateJson(const WebState& state) {
  // Starts as an array so that a state without channels gives [] and not null.
  json channels = json::array();
  for (std::size_t i = 0; i < state.channels.size(); ++i) {
    const WebChannelState& c = state.channels[i];
    // Channels count from 1: index 0 goes out as "channel": 1.
    channels.push_back(json{{"channel", i + 1},
                            {"on", c.on},
                            {"waveform", waveformName(c.shape)},
                            {"frequency", c.askedHz},
                            {"output", c.outputHz},
                            {"lastFrameWhole", c.lastFrameWhole}});
  }
  return dumped(json{{"identity", identityJson(state.identity)}, {"identify", state.identifyOn}, {"channels", channels}});
}

std::string webErrorJson(const std::string& message) { return dumped(json{{"error", message}}); }

std::string webScpiJson(const std::vector<std::string>& answers, const std::vector<std::string>& errors) {
  return dumped(json{{"answers", answers}, {"errors", errors}});
}
