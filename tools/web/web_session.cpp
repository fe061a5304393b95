/*
 * Drives one connection as a state machine over WebPhase. takeWebBytes feeds the reader, and each
 * header is routed and guarded before its body is awaited; a whole request is then answered into
 * the output. A SCPI message that must wait puts the session in Held, and goOnWeb later resumes
 * it, answers it and reads the requests that queued up behind. The session must be set up by
 * startWebSession first, and ended by endWebSession so that the site's count of streams stays
 * right.
 */
#include "tools/web/web_session.h"

#include "tools/http/event_stream.h"
#include "tools/http/http_limits.h"
#include "tools/http/http_response.h"
#include "tools/scpi/scpi_status.h"
#include "tools/web/channel_change.h"
#include "tools/web/json_fields.h"
#include "tools/web/lxi_identification.h"
#include "tools/web/web_guard.h"
#include "tools/web/web_page.h"

namespace {

// What a held session keeps of the requests that come behind the held one.
constexpr std::size_t kMostWaitingBytes = kMostRequestLineBytes + kMostHeaderBytes + kMostBodyBytes;

// Writes the answer; one that ends the connection (HTTP/1.0, "Connection:
// close", a refusal whose body was never read) closes the session.
void answer(WebSession* session, int status, WebContent content, const std::string& body, std::string* output,
            bool close = false, std::vector<HttpHeader> extra = {}) {
  HttpResponse response{status, webHeaders(content), body};
  for (HttpHeader& h : extra) response.headers.push_back(std::move(h));
  // The request here is the last one copied into the session, so a refusal met while reading a
  // newer one must pass close itself. Closing also ends the loop in readRequests: requests already
  // received behind this one are not answered.
  close = close || !session->request.keepAlive;
  *output += httpResponseBytes(response, close, session->route.headOnly);
  if (close) session->phase = WebPhase::Closing;
}

void answerError(WebSession* session, int status, const std::string& message, std::string* output, bool close = false,
                 std::vector<HttpHeader> extra = {}) {
  answer(session, status, WebContent::Json, webErrorJson(message), output, close, std::move(extra));
}

WebState stateOf(const WebSite& site) { return WebState{site.identity, site.identifyOn, site.channels(site.context)}; }

// The errors the message queued, taken from its client's queue.
std::vector<std::string> takenErrors(ScpiClient* client) {
  // Taking an error removes it, so the loop runs until the queue reports none and leaves it empty.
  std::vector<std::string> errors;
  for (ScpiError e = takeScpiError(client); e != kScpiNoError; e = takeScpiError(client))
    errors.push_back(formatScpiError(e));
  return errors;
}

// The answers of one message, ";" between them, its LF gone; a ";" inside
// a quoted string answer stays in it.
std::vector<std::string> answersOf(std::string reply) {
  std::vector<std::string> answers;
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  if (reply.empty()) return answers;
  std::string one;
  bool quoted = false;
  for (char c : reply) {
    // The reply 1;"a;b" gives two answers, 1 and "a;b". A doubled quote inside a string flips the
    // flag twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      answers.push_back(one);
      one.clear();
    } else {
      one += c;
    }
  }
  // The last piece has no ";" behind it and is added here, even when empty: "1;" gives "1" and "".
  answers.push_back(one);
  return answers;
}

// The message has ended: its answer.
void finishMessage(WebSite* site, WebSession* session, std::string* output) {
  // This must come before the answer, which may set Closing; set afterwards, it would reopen a
  // connection that is to end.
  session->phase = WebPhase::Reading;
  const std::vector<std::string> errors = takenErrors(&session->scpi);
  if (session->route.route == WebRoute::Scpi) {
    answer(session, 200, WebContent::Json, webScpiJson(answersOf(session->reply), errors), output);
    return;
  }
  // A channel's change: what went wrong on the way (a frame that did not go out whole) is no success.
  if (!errors.empty()) {
    std::string all;
    for (const std::string& e : errors) all += (all.empty() ? "" : "; ") + e;
    answerError(session, 500, "the generator did not take it all: " + all, output);
    return;
  }
  answer(session, 200, WebContent::Json, webStateNow(*site), output);
}

void runMessage(WebSite* site, WebSession* session, const std::string& message, std::string* output, ScpiHold hold) {
  // Clears what an earlier message on this connection left behind, since finishMessage reports
  // whatever errors it finds in the queue as this message's.
  resetScpiClient(&session->scpi);
  session->run = std::make_unique<ScpiMessageRun>();
  session->reply.clear();
  // False means the message has not ended. Nothing is answered then; the run and the partial reply
  // stay in the session until goOnWeb continues them.
  if (!startScpiMessage(site->engine, &session->scpi, message, false, hold, session->run.get(), &session->reply)) {
    session->phase = WebPhase::Held;
    return;
  }
  finishMessage(site, session, output);
}

// {"command": "..."} for POST /api/scpi, {"on": true} for POST /api/identify.
bool readOneField(const std::string& body, const char* key, JsonKind kind, JsonField* field, std::string* error) {
  std::vector<JsonField> fields;
  if (!readJsonFields(body, &fields, error)) return false;
  for (const JsonField& f : fields) {
    if (f.key != key) {
      *error = "'" + f.key + "' is not a key here: give " + key;
      return false;
    }
    if (f.kind != kind) {
      *error = "'" + f.key + "' must be " + jsonKindName(kind) + ", not " + jsonKindName(f.kind);
      return false;
    }
    *field = f;
    return true;
  }
  *error = std::string("give ") + key;
  // Reached only for an empty object, as the first field met returns either way.
  return false;
}

void answerScpi(WebSite* site, WebSession* session, std::string* output, ScpiHold hold) {
  JsonField command{};
  std::string error;
  if (!readOneField(session->request.body, "command", JsonKind::String, &command, &error))
    return answerError(session, 400, error, output);
  // The text is already decoded, so a line break written as the escape \n in the JSON is caught as
  // well.
  if (command.text.find_first_of("\r\n") != std::string::npos)
    return answerError(session, 400, "'command' is one line: one program message, without CR or LF", output);
  runMessage(site, session, command.text, output, hold);
}

void answerChannel(WebSite* site, WebSession* session, std::string* output, ScpiHold hold) {
  ChannelChange change{};
  std::string error;
  if (!readChannelChange(session->request.body, site->accumLen, site->freqStep, &change, &error))
    return answerError(session, 400, error, output);
  const std::vector<WebChannelState> channels = site->channels(site->context);
  // The route's channel counts from 1 and the list from 0, so channel 2 reads entry 1. The list
  // must therefore hold an entry for every channel the routes accept.
  const bool on = channels[static_cast<std::size_t>(session->route.channel - 1)].on;
  runMessage(site, session, channelChangeMessage(change, session->route.channel, on), output, hold);
}

void answerIdentify(WebSite* site, WebSession* session, const std::string& peer, std::string* output) {
  JsonField on{};
  std::string error;
  if (!readOneField(session->request.body, "on", JsonKind::Bool, &on, &error))
    return answerError(session, 400, error, output);
  // Set before the answer is made, so that the state sent back shows the new value. The callback
  // may be null.
  site->identifyOn = on.flag;
  if (site->identify != nullptr) site->identify(site->context, on.flag, peer, session->request.userAgent);
  answer(session, 200, WebContent::Json, webStateNow(*site), output);
}

void answerEvents(WebSite* site, WebSession* session, std::string* output) {
  // The connection stays usable after this refusal: close is false, so the browser can ask again
  // on it.
  if (site->streams >= kMostEventStreams) {
    return answerError(session, 503, std::to_string(kMostEventStreams) + " event streams are open already", output,
                       false, {{"Retry-After", std::to_string(kEventStreamRetrySeconds)}});
  }
  // The count and the Streaming phase change together, because endWebSession gives the place back
  // only to a session in that phase. The phase must also be set before sendWebEvent, which sends
  // nothing otherwise.
  ++site->streams;
  session->phase = WebPhase::Streaming;
  *output += httpStreamHeadBytes(HttpResponse{200, webHeaders(WebContent::EventStream), ""});
  sendWebEvent(session, webStateNow(*site), output);
}

// A whole request that passed the guard.
void answerRequest(WebSite* site, WebSession* session, const std::string& peer, std::string* output, ScpiHold hold) {
  switch (session->route.route) {
    case WebRoute::Page:
      return answer(session, 200, WebContent::Page, webPageHtml(webLanguageFor(session->request.acceptLanguage)),
                    output);
    case WebRoute::LxiWelcome:
      return answer(session, 301, WebContent::Text, "/\n", output, false, {{"Location", "/"}});
    case WebRoute::Identification:
      return answer(session, 200, WebContent::Xml, lxiIdentificationXml(site->identity), output);
    case WebRoute::State:
      return answer(session, 200, WebContent::Json, webStateNow(*site), output);
    case WebRoute::Channel: return answerChannel(site, session, output, hold);
    case WebRoute::Scpi: return answerScpi(site, session, output, hold);
    case WebRoute::Identify: return answerIdentify(site, session, peer, output);
    case WebRoute::Events: return answerEvents(site, session, output);
    case WebRoute::None: break;
  }
  answerError(session, 404, webRefusalMessage(404), output);
}

void readRequests(WebSite* site, WebSession* session, std::string_view bytes, const std::string& peer,
                  std::string* output, ScpiHold hold) {
  while (session->phase == WebPhase::Reading) {
    const HttpRead r = readHttpRequest(&session->reader, bytes);
    // The bytes are handed over once. Later rounds pass an empty view, and the reader goes on with
    // what it still has pending.
    bytes = std::string_view();
    if (r == HttpRead::More) return;
    if (r == HttpRead::Refused) {
      // Drops the previous request's route: had that been a HEAD, its headOnly flag would apply to
      // this error's answer.
      session->route = WebRouteMatch{};
      return answerError(session, session->reader.refusal, webRefusalMessage(session->reader.refusal), output, true);
    }
    session->request = session->reader.request;
    if (r == HttpRead::Header) {
      session->route = findWebRoute(session->request.method, httpRequestPath(session->request));
      const WebRefusal refusal = webRefusal(session->request, session->route, site->ourNames);
      // A refusal closes the connection, since the body was not read and its bytes would otherwise
      // be taken for the next request.
      if (refusal.status != 0) {
        std::vector<HttpHeader> allow;
        if (refusal.status == 405) allow.push_back({"Allow", session->route.allow});
        return answerError(session, refusal.status, refusal.message, output, true, allow);
      }
      // Sent only after the guard has passed, so a client that waits for it does not send the body
      // of a refused request. With length 0 there is no body to wait for.
      if (session->request.expectContinue && session->request.length > 0) *output += httpContinueBytes();
      continue;
    }
    answerRequest(site, session, peer, output, hold);
    // Done even when the request is now held: its copy in session->request survives the reader's
    // restart, and the later answer takes keepAlive from there.
    startNextHttpRequest(&session->reader);
  }
}

}  // namespace

void startWebSession(WebSession* session) {
  *session = WebSession{};
  startHttpRequests(&session->reader);
  session->phase = WebPhase::Reading;
  resetScpiClient(&session->scpi);
}

void takeWebBytes(WebSite* site, WebSession* session, std::string_view bytes, const std::string& peer,
                  std::string* output, ScpiHold hold) {
  switch (session->phase) {
    case WebPhase::Reading: return readRequests(site, session, bytes, peer, output, hold);
    case WebPhase::Held:  // read once the held one is answered
      // The append sets no limit of its own; webSessionTakesBytes tells the caller when enough is
      // waiting.
      session->reader.pending.append(bytes.data(), bytes.size());
      return;
    case WebPhase::Streaming:  // a stream takes no more requests: what comes is dropped
    case WebPhase::Closing: return;
  }
}

void goOnWeb(WebSite* site, WebSession* session, const std::string& peer, std::string* output, ScpiHold hold) {
  if (session->phase != WebPhase::Held) return;
  // Still waiting for the line: the session stays Held and a later call tries again.
  if (!resumeScpiMessage(site->engine, &session->scpi, session->run.get(), false, hold, &session->reply)) return;
  finishMessage(site, session, output);
  // No new bytes come with this call; it serves the requests that piled up while the session was
  // held. If the answer closed the session, the loop does not start.
  readRequests(site, session, std::string_view(), peer, output, hold);
}

std::string webStateNow(const WebSite& site) { return webStateJson(stateOf(site)); }

void sendWebEvent(WebSession* session, const std::string& state, std::string* output) {
  // Whole state texts are compared. A new session's lastEvent is empty, so its first state goes
  // out.
  if (session->phase != WebPhase::Streaming || state == session->lastEvent) return;
  session->lastEvent = state;
  *output += eventStreamEvent("state", state);
}

void sendWebComment(WebSession* session, std::string* output) {
  if (session->phase == WebPhase::Streaming) *output += eventStreamComment("the instrument is here");
}

void endWebSession(WebSite* site, WebSession* session) {
  // The phase is tested before it is overwritten. A second call finds Closing and does not lower
  // the count again.
  if (session->phase == WebPhase::Streaming) --site->streams;
  session->phase = WebPhase::Closing;
}

bool webSessionTakesBytes(const WebSession& session) {
  // The size is tested before a chunk is taken, so pending can pass the bound by the last chunk's
  // length.
  return session.phase != WebPhase::Held || session.reader.pending.size() < kMostWaitingBytes;
}

bool webRequestBegun(const WebSession& session) {
  return session.phase == WebPhase::Reading && httpRequestBegun(session.reader);
}
