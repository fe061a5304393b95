// The instrument's web page and its API over HTTP/1.1 (tools/web): each
// connection a web session whose SCPI messages (a channel's change, the
// page's console) are held for the generator's line as every client's are;
// the event streams sent the state after each turn in which it changed, and
// a comment every kEventStreamCommentMs. Connections are not announced (a
// browser opens several); Identify is. Where the port (80 unless --http says
// otherwise) cannot be had, the page is not served, the server says why in
// one line and goes on without it.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "tools/dialects/generator.h"
#include "tools/serve/line_wait.h"
#include "tools/serve/net_interfaces.h"
#include "tools/serve/serve_log.h"
#include "tools/serve/transport.h"
#include "tools/web/web_session.h"

extern const Transport kServeHttp;

namespace {

struct HttpConnection {
  WebSession web;
  LineWait wait;  // what a held message waits for on the line
  int64_t lastSentMs;  // an event stream's last event or comment
};

// What the web connections share: the site, the event streams, and the
// state they were sent last.
struct HttpListening {
  WebSite site;
  const Generator* generator;
  const ServeContext* context;  // the server's, for the names DNS-SD advertises it under now
  std::vector<HttpConnection*> streams;
  std::vector<WebChannelState> channels;  // as the state was made last
  bool identifyOn;
  std::string instanceName, localName;  // the advertised names as the state was made last
  std::string state;  // its JSON
};

HttpListening* listeningOf(void* shared) { return static_cast<HttpListening*>(shared); }
HttpConnection* connectionOf(void* session) { return static_cast<HttpConnection*>(session); }
const HttpConnection* connectionOf(const void* session) { return static_cast<const HttpConnection*>(session); }

std::vector<WebChannelState> channelsOf(void* generator) {
  const Generator& g = *static_cast<const Generator*>(generator);
  std::vector<WebChannelState> channels;
  for (int i = 0; i < kGeneratorChannels; ++i) {
    const GeneratorChannel& c = g.channels[i];
    channels.push_back(
        WebChannelState{c.on, c.shape, c.freq, generatorChannelFrequency(g, i + 1), !c.lastFrameFailed});
  }
  return channels;
}

bool sameChannels(const std::vector<WebChannelState>& a, const std::vector<WebChannelState>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].on != b[i].on || a[i].shape != b[i].shape || a[i].askedHz != b[i].askedHz ||
        a[i].outputHz != b[i].outputHz || a[i].lastFrameWhole != b[i].lastFrameWhole)
      return false;
  }
  return true;
}

// Where DNS-SD advertises the instrument, as the responder has it now: the
// instance name (the next one after a clash on the LAN) and the .local name
// the responder answers for, which a Host may then name too.
void takeAdvertisedNames(HttpListening* l) {
  InstrumentIdentity& id = l->site.identity;
  id.instanceName = l->context->advertisedName;
  id.localName = l->context->advertisedHost;
  std::vector<std::string>& ours = l->site.ourNames;
  if (!id.localName.empty() && std::find(ours.begin(), ours.end(), id.localName) == ours.end())
    ours.push_back(id.localName);
}

// The state's JSON, made again only when the generator, Identify or the
// advertised names changed.
const std::string& stateNow(HttpListening* l) {
  std::vector<WebChannelState> channels = channelsOf(const_cast<Generator*>(l->generator));
  takeAdvertisedNames(l);
  const InstrumentIdentity& id = l->site.identity;
  const bool renamed = id.instanceName != l->instanceName || id.localName != l->localName;
  if (l->state.empty() || renamed || !sameChannels(channels, l->channels) || l->identifyOn != l->site.identifyOn) {
    l->channels = channels;
    l->identifyOn = l->site.identifyOn;
    l->instanceName = id.instanceName;
    l->localName = id.localName;
    l->state = webStateNow(l->site);
  }
  return l->state;
}

// A browser's own name for the server's line: what a terminal would take
// as a control (an escape sequence) shown as "?", and no more than a line's worth.
std::string printable(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 160)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return text.size() > 160 ? out + "..." : out;
}

void sayIdentify(void*, bool on, const std::string& peer, const std::string& agent) {
  const std::string who = "the browser at " + peer + (agent.empty() ? "" : " (" + printable(agent) + ")");
  say(on ? "identify: " + who + " asks where the generator is" : "identify off: " + who + " has found it");
}

struct WebHold {
  ServedLine* line;
  HttpConnection* connection;
};

bool holdForTheLine(void* context, std::size_t) {
  const WebHold* h = static_cast<const WebHold*>(context);
  return holdForLine(h->line, &h->connection->wait);
}

// "192.168.1.20" of "192.168.1.20:80", "::1" of "[::1]:80".
std::string hostText(const NetAddress& address) {
  const std::string text = netAddressText(address);
  const std::string host = text.substr(0, text.rfind(':'));
  return host.size() > 1 && host[0] == '[' ? host.substr(1, host.size() - 2) : host;
}

bool isLoopback(const std::string& address) { return address == "::1" || address.compare(0, 4, "127.") == 0; }

// Who the instrument is and what a Host may name: with every address
// (0.0.0.0, ::) the machine's interfaces', else the one listened on.
void describe(const ServeContext& context, const std::string& host, WebSite* site) {
  InstrumentIdentity& id = site->identity;
  readIdnFields(context.engine.device.identity(context.engine.device.context), &id);
  id.hostName = netHostName();
  const std::vector<NetInterfaceAddress> interfaces = netInterfaceAddresses();
  const bool every = host == "0.0.0.0" || host == "::";
  std::vector<std::string> addresses;
  if (every) {
    for (int loopback = 0; loopback < 2; ++loopback) {  // the LAN's first
      for (const NetInterfaceAddress& a : interfaces) {
        const bool v6 = a.address.find(':') != std::string::npos;
        if (isLoopback(a.address) == (loopback == 1) && (host == "::") == v6) addresses.push_back(a.address);
      }
    }
  }
  if (addresses.empty()) addresses.push_back(host);
  id.addresses = addresses;
  for (const std::string& address : addresses) {
    for (const NetInterfaceAddress& a : interfaces) {
      if (a.address == address && !a.mac.empty() &&
          std::find(id.macAddresses.begin(), id.macAddresses.end(), a.mac) == id.macAddresses.end())
        id.macAddresses.push_back(a.mac);
    }
  }
  uint16_t rawPort = 0, portmapperPort = 0;
  const bool raw = context.listenerPort(context.peerContext, "--listen", &rawPort);
  const bool vxi11 = context.listenerPort(context.peerContext, "--vxi11", &portmapperPort);
  for (const std::string& address : addresses) {
    const std::vector<std::string> r = visaResources(address, rawPort, vxi11);
    id.resources.insert(id.resources.end(), raw ? r.begin() : r.begin() + 1, r.end());
  }
  site->ourNames = {"localhost", id.hostName, id.hostName + ".local"};
  site->ourNames.insert(site->ourNames.end(), addresses.begin(), addresses.end());
  if (isLoopback(host)) site->ourNames.insert(site->ourNames.end(), {"127.0.0.1", "::1"});
}

// Why the port cannot be had, and what to do, in one line.
void sayNotServed(const NetAddress& at, uint16_t port, const std::string& reason) {
  std::string how = "pick another with --http PORT, or --no-http";
  if (reason.find("ermission") != std::string::npos && port < 1024)
    how = "a port below 1024 needs root on Linux, or once: sudo setcap cap_net_bind_service=+ep "
          "\"$(command -v wavedesk-send)\"; or pick another with --http PORT";
  else if (reason.find("in use") != std::string::npos)
    how = "another program holds it (sudo ss -tlpn 'sport = :" + std::to_string(port) +
          "' says which); pick another with --http PORT";
  warn("web page not served: port " + std::to_string(port) + " on " + netAddressText(at) + " cannot be had (" +
       reason + "): " + how + "; the rest goes on");
}

// The loop wakes for the event streams' comments when nothing else wakes it.
long commentsDue(void* shared, std::vector<NetWaitItem>*) {
  const HttpListening* l = listeningOf(shared);
  if (l->streams.empty()) return -1;
  int64_t due = l->streams[0]->lastSentMs;
  for (const HttpConnection* s : l->streams) due = std::min(due, s->lastSentMs);
  const int64_t left = due + kEventStreamCommentMs - nowMs();
  return left <= 0 ? 0 : static_cast<long>(left * 1000 + 1000);
}

void nothingToStep(void*, const NetWaitItem*, std::size_t) {}

bool listen(const ServeContext& context, const NetAddress& host, uint16_t port, uint16_t, Listening* opened) {
  NetAddress at = host;
  netSetAddressPort(&at, port);
  std::string reason;
  const NetSocket socket = netListenTcp(at, &reason);
  if (socket == kNoSocket) {
    sayNotServed(at, port, reason);
    return false;
  }
  netLocalAddress(socket, &at);
  HttpListening* l = new HttpListening{};
  l->generator = context.generator;
  l->context = &context;
  WebSite& site = l->site;
  site.engine = context.engine;
  site.accumLen = context.generator->accumLen;
  site.freqStep = context.generator->freqStep;
  site.channels = channelsOf;
  site.identify = sayIdentify;
  site.context = const_cast<Generator*>(context.generator);
  const std::string shown = hostText(at);
  describe(context, shown, &site);
  opened->sockets.push_back(ListeningSocket{socket, &kServeHttp, false});
  opened->shared = l;
  opened->sources.push_back(WaitSource{commentsDue, nothingToStep, l});
  const std::string address = site.identity.addresses[0];
  const std::string name = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  const uint16_t bound = netAddressPort(at);
  say("web page at http://" + name + (bound == 80 ? "" : ":" + std::to_string(bound)) + "/");
  return true;
}

void unlisten(void* shared) { delete listeningOf(shared); }

void* open(void*, const ServeContext&, ConnectionIo*) {
  HttpConnection* c = new HttpConnection{};
  startWebSession(&c->web);
  return c;
}

// After the session's turn: a new event stream joins the streams, and a
// session that answered for the last time closes once its answer is out.
void afterTurn(HttpListening* l, HttpConnection* c, ConnectionIo* io) {
  if (c->web.phase == WebPhase::Streaming && std::find(l->streams.begin(), l->streams.end(), c) == l->streams.end()) {
    l->streams.push_back(c);
    c->lastSentMs = nowMs();
  }
  if (c->web.phase == WebPhase::Closing && io->unread() == 0) io->close = "answered, as its request asked";
  if (io->unread() > kMostUnreadBytes) io->close = "it does not read its answers";
}

void receive(void* shared, void* session, const ServeContext& context, std::string_view bytes, ConnectionIo* io) {
  HttpListening* l = listeningOf(shared);
  HttpConnection* c = connectionOf(session);
  takeAdvertisedNames(l);  // for a request answered now
  WebHold hold{context.line, c};
  takeWebBytes(&l->site, &c->web, bytes, *io->peer, io->output, ScpiHold{holdForTheLine, &hold});
  io->pieceEnded = !webRequestBegun(c->web);
  afterTurn(l, c, io);
}

void goOn(void* shared, void* session, const ServeContext& context, FailedFrames failed, ConnectionIo* io) {
  HttpListening* l = listeningOf(shared);
  HttpConnection* c = connectionOf(session);
  takeAdvertisedNames(l);
  for (std::size_t i = 0; i < failed.count; ++i) noteFailedFrame(&c->wait, failed.tickets[i]);
  if (c->web.phase == WebPhase::Held && lineLetsGoOn(*context.line, &c->wait, &c->web.scpi)) {
    WebHold hold{context.line, c};
    goOnWeb(&l->site, &c->web, *io->peer, io->output, ScpiHold{holdForTheLine, &hold});
  }
  if (c->web.phase == WebPhase::Streaming) {
    const std::size_t before = io->output->size();
    sendWebEvent(&c->web, stateNow(l), io->output);
    if (io->output->size() == before && nowMs() - c->lastSentMs >= kEventStreamCommentMs) sendWebComment(&c->web, io->output);
    if (io->output->size() != before) c->lastSentMs = nowMs();
  }
  afterTurn(l, c, io);
}

bool wantsBytes(const void* session) { return webSessionTakesBytes(connectionOf(session)->web); }
bool pieceUnfinished(const void* session) { return webRequestBegun(connectionOf(session)->web); }
bool keepsPlace(const void* session) { return connectionOf(session)->web.phase == WebPhase::Streaming; }

bool close(void* shared, void* session, const char*, ConnectionIo*) {
  HttpListening* l = listeningOf(shared);
  HttpConnection* c = connectionOf(session);
  l->streams.erase(std::remove(l->streams.begin(), l->streams.end(), c), l->streams.end());
  endWebSession(&l->site, &c->web);
  delete c;
  return false;  // never announced: a browser's connections come and go
}

constexpr Transport http() {
  Transport t{};
  t.logName = "web client ";
  t.listen = listen;
  t.unlisten = unlisten;
  t.open = open;
  t.receive = receive;
  t.goOn = goOn;
  t.wantsBytes = wantsBytes;
  t.pieceUnfinished = pieceUnfinished;
  t.keepsPlace = keepsPlace;
  t.close = close;
  return t;
}

}  // namespace

extern const Transport kServeHttp = http();
