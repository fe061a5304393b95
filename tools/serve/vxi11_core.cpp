/*
 * Answers the VXI-11 core procedures on links, each with its own SCPI client, input and stored
 * answers. A write runs its messages at once and leaves the answers in the link, from which reads
 * take them one message at a time. If a message is held, the write yields Later and the caller
 * must give the same call again; link->writing then sends it to goOnWriting. A link belongs to the
 * connection that made it, and the caller sets service->nowMs before each call.
 */
#include "tools/serve/vxi11_core.h"

namespace {

constexpr uint32_t kMostDeviceName = 256;

Vxi11Link* findLink(Vxi11Service* service, int owner, int32_t id) {
  for (Vxi11Link& link : service->links) {
    // Both must match, so a connection cannot reach a link of another by its number. Finding a
    // link also counts as using it, which puts off its being taken back.
    if (link.id == id && link.owner == owner) {
      link.lastUsedMs = service->nowMs;
      return &link;
    }
  }
  return nullptr;
}

std::size_t linksOf(const Vxi11Service& service, int owner) {
  std::size_t n = 0;
  for (const Vxi11Link& link : service.links) n += link.owner == owner ? 1 : 0;
  return n;
}

// Room for one more link: there is, or the link unused longest is taken back.
bool roomForALink(Vxi11Service* service) {
  if (service->links.size() < kMostLinks) return true;
  std::vector<Vxi11Link>& links = service->links;
  std::size_t oldest = links.size();
  for (std::size_t i = 0; i < links.size(); ++i) {
    const PeerActivity used{links[i].lastUsedMs, -1};
    // Unread answers are passed on as output still due, so the idle rule can weigh them.
    if (idlenessOf(used, !links[i].answers.empty(), service->nowMs, service->idle) == Idleness::Busy) continue;
    if (oldest == links.size() || links[i].lastUsedMs < links[oldest].lastUsedMs) oldest = i;
  }
  // No link is idle, so the newcomer is refused and the existing ones stay.
  if (oldest == links.size()) return false;
  // Noted before the erase, which moves later links into this place. Any Vxi11Link pointer from
  // before is invalid afterwards.
  service->takenBack = TakenBackLink{links[oldest].id, links[oldest].owner};
  links.erase(links.begin() + static_cast<std::ptrdiff_t>(oldest));
  return true;
}

struct LinkHold {
  Vxi11Service* service;
  Vxi11Link* link;
};

bool holdMessage(void* context, std::size_t answersHeld) {
  const LinkHold* hold = static_cast<const LinkHold*>(context);
  // A service without a hold callback runs each message through.
  return hold->service->holdLink != nullptr &&
         hold->service->holdLink(hold->service->holdContext, hold->link, answersHeld);
}

// Runs the write's messages, a line at a time; false when one is held (the
// rest of the write waits in the link).
bool runMessages(Vxi11Service* service, Vxi11Link* link, std::string_view data, bool end) {
  LinkHold context{service, link};
  const ScpiHold hold{holdMessage, &context};
  const auto emit = [&](std::string_view message) {
    // Answers left unread in the link set the message-available state the engine is told of, as
    // unsent output does for a raw client.
    link->holding = !startScpiMessage(service->engine, &link->scpi, message, !link->answers.empty(), hold,
                                      link->run.get(), &link->answers);
  };
  const auto overrun = [&] { reportScpiError(&link->scpi, kScpiInputBufferOverrun); };
  // The loop below does not run for an empty write, yet its end flag must still reach the line
  // input, where an earlier write may have left an unfinished message.
  if (data.empty()) feedScpiLines(&link->input, data, end, emit, overrun);
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    const std::size_t take = lf == std::string_view::npos ? data.size() : lf + 1;
    // The end flag goes with the last piece alone: "A\nB" with END is fed as "A\n" without it and
    // then "B" with it.
    feedScpiLines(&link->input, data.substr(0, take), end && take == data.size(), emit, overrun);
    data.remove_prefix(take);
    if (link->holding) {
      // What was not fed is copied, together with its end flag, because `data` views the call's
      // arguments or goOnWriting's local string.
      link->rest.assign(data.data(), data.size());
      link->restEnds = end;
      return false;
    }
  }
  return true;
}

// The same write given again: goes on with its held message and its rest.
bool goOnWriting(Vxi11Service* service, Vxi11Link* link) {
  LinkHold context{service, link};
  if (link->holding) {
    // Held once more, the message keeps its place and the rest stays untouched in the link.
    if (!resumeScpiMessage(service->engine, &link->scpi, link->run.get(), !link->answers.empty(),
                           ScpiHold{holdMessage, &context}, &link->answers))
      return false;
    link->holding = false;
  }
  std::string rest;
  // Moved to a local string, since runMessages may assign link->rest again while reading from it.
  rest.swap(link->rest);
  // Nothing left means the write is done: its end flag, if set, already went with the last piece.
  return rest.empty() || runMessages(service, link, rest, link->restEnds);
}

// The results of a core procedure.
RpcOutcome coreCall(void* context, int owner, uint32_t procedure, XdrReader* args, std::string* out) {
  if (procedure < kVxi11FirstProcedure || procedure > kVxi11LastProcedure) return RpcOutcome::NoSuchProcedure;
  Vxi11Service* service = static_cast<Vxi11Service*>(context);
  switch (procedure) {
    case kVxi11CreateLink: {
      // XDR has no field names, so unused arguments are still read to bring the reader to the next
      // one.
      args->i32();  // client id
      args->u32();  // lock device
      args->u32();  // lock timeout
      args->opaque(kMostDeviceName);
      if (!args->ok()) return RpcOutcome::GarbageArguments;
      // The connection's own limit is tested first, so one that is over it does not cost another
      // client a link.
      if (linksOf(*service, owner) >= kMostLinksPerConnection || !roomForALink(service)) {
        // A refusal still fills all four result fields, since the client decodes the same layout
        // either way.
        putXdrU32(out, kVxi11ErrOutOfResources);
        putXdrU32(out, 0);
        putXdrU32(out, 0);
        putXdrU32(out, 0);
        return RpcOutcome::Done;
      }
      Vxi11Link link{};
      link.id = service->nextLinkId++;
      if (service->nextLinkId <= 0) service->nextLinkId = 1;
      link.owner = owner;
      link.lastUsedMs = service->nowMs;
      resetScpiClient(&link.scpi);
      link.run = std::make_unique<ScpiMessageRun>();
      service->links.push_back(std::move(link));
      putXdrU32(out, kVxi11ErrNone);
      putXdrU32(out, static_cast<uint32_t>(service->links.back().id));
      putXdrU32(out, 0);  // no abort channel
      putXdrU32(out, kVxi11MaxWrite);
      return RpcOutcome::Done;
    }
    case kVxi11DeviceWrite: {
      const int32_t id = args->i32();
      args->u32();  // io timeout
      args->u32();  // lock timeout
      const int32_t flags = args->i32();
      const std::string_view data = args->opaque(kVxi11MaxWrite);
      if (!args->ok()) return RpcOutcome::GarbageArguments;
      Vxi11Link* link = findLink(service, owner, id);
      if (link == nullptr) {
        putXdrU32(out, kVxi11ErrInvalidLink);
        putXdrU32(out, 0);
        return RpcOutcome::Done;
      }
      // Its reply goes back once its frames have left the driver.
      const bool done =
          link->writing ? goOnWriting(service, link) : runMessages(service, link, data, (flags & kVxi11FlagEnd) != 0);
      // Remembered for the repeated call. Without it the same data would run a second time instead
      // of going on from the held message.
      link->writing = !done;
      if (!done) return RpcOutcome::Later;
      putXdrU32(out, kVxi11ErrNone);
      // The repeated call carries the same data, so the count is that of the whole write, not of
      // the rest.
      putXdrU32(out, static_cast<uint32_t>(data.size()));
      return RpcOutcome::Done;
    }
    case kVxi11DeviceRead: {
      const int32_t id = args->i32();
      const uint32_t requestSize = args->u32();
      args->u32();  // io timeout
      args->u32();  // lock timeout
      const int32_t flags = args->i32();
      const int32_t termChar = args->i32();
      if (!args->ok()) return RpcOutcome::GarbageArguments;
      Vxi11Link* link = findLink(service, owner, id);
      if (link == nullptr || link->answers.empty()) {
        // Every answer is made when its query is written, so one that is not
        // here now never comes: a timeout at once, not after io_timeout.
        if (link != nullptr) reportScpiError(&link->scpi, kScpiQueryUnterminated);
        putXdrU32(out, link == nullptr ? kVxi11ErrInvalidLink : kVxi11ErrIoTimeout);
        putXdrU32(out, 0);
        putXdrOpaque(out, {});
        return RpcOutcome::Done;
      }
      // One answer message at most, up to its LF: that ends it (END).
      std::size_t take = link->answers.find('\n') + 1;
      int32_t reason = kVxi11ReasonEnd;
      if ((flags & kVxi11FlagTermChar) != 0) {
        const std::size_t term = link->answers.find(static_cast<char>(termChar & 0xFF));
        if (term != std::string::npos && term + 1 <= take) {
          // With "," as the character, "1,2\n" is cut to "1,": take is 2 and END is dropped
          // because the message goes on. With LF as the character all 4 bytes go and both reasons
          // are set.
          if (term + 1 < take) reason = 0;
          take = term + 1;
          reason |= kVxi11ReasonTermChar;
        }
      }
      // A request for 3 bytes of "1,2\n" gets "1,2" with the count as its one reason, and the LF
      // waits for the next read. A request for exactly 4 keeps END.
      if (requestSize < take) {
        take = requestSize;
        reason = kVxi11ReasonRequestCount;
      }
      putXdrU32(out, kVxi11ErrNone);
      putXdrU32(out, static_cast<uint32_t>(reason));
      putXdrOpaque(out, std::string_view(link->answers).substr(0, take));
      // Erased after the copy into `out`, which reads through a view of this string.
      link->answers.erase(0, take);
      return RpcOutcome::Done;
    }
    case kVxi11DestroyLink: {
      const int32_t id = args->i32();
      if (!args->ok()) return RpcOutcome::GarbageArguments;
      Vxi11Link* link = findLink(service, owner, id);
      // The difference of the pointers is the link's index. After the erase the pointer is
      // compared with null and no longer followed.
      if (link != nullptr) service->links.erase(service->links.begin() + (link - service->links.data()));
      putXdrU32(out, link == nullptr ? kVxi11ErrInvalidLink : kVxi11ErrNone);
      return RpcOutcome::Done;
    }
    default:
      // Trigger, clear, remote, local, locks, service requests, interrupt
      // channels: not offered. Each answers with its error and the rest of
      // its result in zeros.
      putXdrU32(out, kVxi11ErrNotSupported);
      if (procedure == kVxi11DeviceReadStb) putXdrU32(out, 0);
      if (procedure == kVxi11DeviceDocmd) putXdrOpaque(out, {});
      return RpcOutcome::Done;
  }
}

}  // namespace

RpcProgramEntry vxi11CoreProgram(Vxi11Service* service) {
  // The service goes along as the context that coreCall casts back, so it must outlive this entry.
  return RpcProgramEntry{kVxi11CoreProgram, kVxi11CoreVersion, coreCall, service};
}

void dropVxi11Links(Vxi11Service* service, int owner) {
  std::vector<Vxi11Link>& links = service->links;
  // Backwards, so that an erase does not make the walk skip the link that moves up.
  for (std::size_t i = links.size(); i-- > 0;) {
    if (links[i].owner == owner) links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool vxi11AnswersOverflow(const Vxi11Service& service, int owner) {
  for (const Vxi11Link& link : service.links) {
    // Each link is measured by itself; the answers of a connection's links are not added up.
    if (link.owner == owner && link.answers.size() > kMostUnreadAnswerBytes) return true;
  }
  return false;
}

uint32_t vxi11TablesSpoken(const Vxi11Service& service, int owner) {
  uint32_t spoken = 0;
  for (const Vxi11Link& link : service.links) {
    // The bits of all the owner's present links are joined, so 0 means that none of them has
    // spoken a command table.
    if (link.owner == owner) spoken |= link.scpi.tablesSpoken;
  }
  return spoken;
}
