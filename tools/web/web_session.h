#pragma once
// One HTTP connection to the instrument's web server, as bytes in and out:
// its requests read in turn within their bounds, refused by the guard
// before anything is done, or answered; a PUT of a channel and a POST of
// SCPI run as SCPI messages of their own through the server's engine, held
// for the generator's line as any SCPI client's are, and answered once
// they have ended; an event stream, once asked for, sends the state at
// every change until its peer goes. The transport gives the bytes, the
// hold and the site; it knows nothing of HTTP.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/http/http_request_reader.h"
#include "tools/scpi/scpi_engine.h"
#include "tools/web/instrument_identity.h"
#include "tools/web/web_routes.h"
#include "tools/web/web_state.h"

// Event streams at once, past which a newcomer gets 503, asked to try again
// after this many seconds; a comment on each every kEventStreamCommentMs, so
// that a closed tab is found out.
constexpr int kMostEventStreams = 8;
constexpr int kEventStreamRetrySeconds = 5;
constexpr int64_t kEventStreamCommentMs = 15 * 1000;

// What every connection of the web server shares.
struct WebSite {
  ScpiEngine engine;
  std::vector<std::string> ourNames;  // what a Host may name (web_guard.h)
  InstrumentIdentity identity;
  int32_t accumLen;  // the settings' word and step: a channel's range
  double freqStep;
  // The generator's channels now.
  std::vector<WebChannelState> (*channels)(void* context);
  // Identify pressed on or off by the browser at `peer`.
  void (*identify)(void* context, bool on, const std::string& peer, const std::string& userAgent);
  void* context;
  bool identifyOn;
  int streams;  // event streams open
};

enum class WebPhase {
  Reading,    // requests are read and answered
  Held,       // a request's SCPI message is held for the line
  Streaming,  // an event stream: nothing more is read
  Closing,    // close once the output has gone out
};

struct WebSession {
  HttpRequestReader reader;
  WebPhase phase;
  HttpRequest request;  // the one being answered
  WebRouteMatch route;
  ScpiClient scpi;                      // each message a client of its own: a fresh queue
  std::unique_ptr<ScpiMessageRun> run;  // a held message
  std::string reply;                    // its answers so far
  std::string lastEvent;                // the state an event stream sent last
};

void startWebSession(WebSession* session);

// Takes the peer's bytes and answers the requests they end, into `output`,
// until one is held (`hold` says when) or the session streams or closes.
void takeWebBytes(WebSite* site, WebSession* session, std::string_view bytes, const std::string& peer,
                  std::string* output, ScpiHold hold);

// Goes on with a held message, answers it when it has ended, then reads on.
void goOnWeb(WebSite* site, WebSession* session, const std::string& peer, std::string* output, ScpiHold hold);

// The state as the API gives it now.
std::string webStateNow(const WebSite& site);

// An event stream sends `state` unless it sent it last.
void sendWebEvent(WebSession* session, const std::string& state, std::string* output);
void sendWebComment(WebSession* session, std::string* output);

// The session has ended (its peer left or it was closed): its stream's
// place is free.
void endWebSession(WebSite* site, WebSession* session);

// Whether the session reads what comes now, and whether a request is begun
// and not yet whole (the idle rule's trickler).
bool webSessionTakesBytes(const WebSession& session);
bool webRequestBegun(const WebSession& session);
