#pragma once
// What wavedesk-send serve is asked to do, field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dialects/generator_identity.h"
#include "tools/serve/idle_peers.h"
#include "tools/serve/serve_listeners.h"
#include "tools/serve/wait_source.h"

struct ServeRequest {
  std::string host = kDefaultListenHost;  // 127.0.0.1, ::1, 0.0.0.0, or a host name: localhost
  // Which listeners are on, and their ports (0: any free port): one a row
  // of kServeListeners; a test adds rows of its own.
  std::vector<ListenerAsk> listeners = defaultListenerAsks();
  uint16_t corePortBase = 0;  // VXI-11's core channel on ten ports from here; 0: ports the system picks
  bool verbose = false;       // every VXI-11 session announced, a scope's per-command ones too
  std::string lanModel;       // the model IDN-SGLT-PRI? names; empty: the default one
  IdleRule idle = kDefaultIdleRule;  // who gives up a place for a newcomer (idle_peers.h)
  // Where *SAV and *RCL keep their set-ups: the settings' folder (with its
  // last separator; "" the current folder), none when not known.
  bool settingsFolderKnown = false;
  std::string settingsFolder;
  // What the loop waits for besides its connections and the generator's
  // line (wait_source.h), stepped after the line.
  std::vector<WaitSource> waitSources;
  // Who the generator says it is: *IDN?, and the adverts' TXT records.
  GeneratorIdentity identity = wavedeskIdentity(kNoSerial);
  // Advertised by DNS-SD (serve_adverts.h), under this instance name, unless
  // serve listens on loopback only.
  bool mdns = false;
  std::string mdnsName;
};
