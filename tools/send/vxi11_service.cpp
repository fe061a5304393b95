/*
 * Turns a TCP byte stream into RPC records and each record into a reply, as portmapper or as the
 * VXI-11 core channel. feedRpcRecord gathers fragments until a record is whole, answerRpcCall
 * checks the call's header and hands core procedures to coreCall, and markRpcRecord puts the TCP
 * header on a message. The links live in Vxi11Service, and each keeps its own SCPI state, partial
 * input and unread answers between calls. A write runs its messages at once and leaves their
 * answers on the link, where a later read takes them.
 */
#include "tools/send/vxi11_service.h"

namespace {

// RPC message and reply constants (RFC 5531).
constexpr uint32_t kCall = 0;
constexpr uint32_t kReply = 1;
constexpr uint32_t kRpcVersion = 2;
constexpr uint32_t kMsgAccepted = 0;
constexpr uint32_t kMsgDenied = 1;
constexpr uint32_t kRpcMismatch = 0;
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kProgUnavail = 1;
constexpr uint32_t kProgMismatch = 2;
constexpr uint32_t kProcUnavail = 3;
constexpr uint32_t kGarbageArgs = 4;
constexpr uint32_t kMostAuthBytes = 400;

constexpr uint32_t kIpProtoTcp = 6;

// Core channel procedures and errors (VXI-11 B.6).
enum CoreProcedure : uint32_t {
  kCreateLink = 10,
  kDeviceWrite = 11,
  kDeviceRead = 12,
  kDeviceReadStb = 13,
  kDeviceDocmd = 22,
  kDestroyLink = 23,
  // Procedures from 10 to 26 reach coreCall, so one that is in range but not offered gets a device
  // error inside a successful RPC reply; one outside the range, other than 0, gets kProcUnavail.
  kFirstCoreProcedure = 10,
  kLastCoreProcedure = 26,
};
constexpr int32_t kErrNone = 0;
constexpr int32_t kErrInvalidLink = 4;
constexpr int32_t kErrNotSupported = 8;
constexpr int32_t kErrOutOfResources = 9;
constexpr int32_t kErrIoTimeout = 15;

constexpr int32_t kOpFlagEnd = 0x08;
constexpr int32_t kOpFlagTermChar = 0x80;
constexpr int32_t kReasonRequestCount = 0x01;
constexpr int32_t kReasonTermChar = 0x02;
constexpr int32_t kReasonEnd = 0x04;

constexpr uint32_t kMostDeviceName = 256;

// Reads XDR and never trusts a length: every read past the end fails the
// reader, and an opaque longer than its bound or than what is left fails it.
class XdrReader {
 public:
  // Keeps a view, not a copy: the call's bytes must outlive the reader and the views that opaque
  // returns.
  explicit XdrReader(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  // After a failure this and later reads return 0 and stay failed, so a caller can read a whole
  // argument list and check ok() once before using the values. at_ never passes the end, so the
  // subtraction cannot wrap.
  uint32_t u32() {
    if (!ok_ || data_.size() - at_ < 4) {
      ok_ = false;
      return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data_.data() + at_);
    at_ += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  std::string_view opaque(uint32_t most) {
    const uint32_t length = u32();
    // XDR fills an opaque to a multiple of four: a length of 5 occupies 8 bytes, so 5 are returned
    // and at_ moves by 8.
    const std::size_t padded = (static_cast<std::size_t>(length) + 3) & ~static_cast<std::size_t>(3);
    if (!ok_ || length > most || padded > data_.size() - at_) {
      ok_ = false;
      return {};
    }
    const std::string_view bytes = data_.substr(at_, length);
    at_ += padded;
    return bytes;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void putU32(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v >> 24));
  out->push_back(static_cast<char>(v >> 16));
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v));
}

void putOpaque(std::string* out, std::string_view bytes) {
  putU32(out, static_cast<uint32_t>(bytes.size()));
  out->append(bytes.data(), bytes.size());
  // Five bytes get three zeros; the outer % 4 makes it none, not four, when the size is already a
  // multiple of four.
  out->append((4 - bytes.size() % 4) % 4, '\0');
}

void acceptedHeader(std::string* out, uint32_t xid, uint32_t status) {
  putU32(out, xid);
  putU32(out, kReply);
  putU32(out, kMsgAccepted);
  putU32(out, 0);  // verifier: AUTH_NONE
  putU32(out, 0);
  putU32(out, status);
}

// The owner must match as well as the id, so an id from another connection counts as invalid. The
// pointer is into the vector: adding or erasing a link can make it dangle.
Vxi11Link* findLink(Vxi11Service* service, int owner, int32_t id) {
  for (Vxi11Link& link : service->links) {
    if (link.id == id && link.owner == owner) return &link;
  }
  return nullptr;
}

void runMessages(Vxi11Service* service, Vxi11Link* link, std::string_view data, bool end) {
  feedScpiLines(
      &link->input, data, end,
      [&](std::string_view message) {
        // Emptiness is tested on each call, so a second message in the same write sees the answer
        // the first one left.
        runScpiMessage(service->instrument, &link->scpi, message, !link->answers.empty(), &link->answers);
      },
      [&] { reportScpiError(&link->scpi, kScpiInputBufferOverrun); });
}

// The results of a core procedure, or false for garbage arguments.
bool coreCall(Vxi11Service* service, int owner, uint32_t procedure, XdrReader* args, std::string* out) {
  switch (procedure) {
    case kCreateLink: {
      args->i32();  // client id
      args->u32();  // lock device
      args->u32();  // lock timeout
      args->opaque(kMostDeviceName);
      if (!args->ok()) return false;
      if (service->links.size() >= kMostLinks) {
        putU32(out, kErrOutOfResources);
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, 0);
        return true;
      }
      Vxi11Link link{};
      link.id = service->nextLinkId++;
      if (service->nextLinkId <= 0) service->nextLinkId = 1;
      link.owner = owner;
      resetScpiClient(&link.scpi);
      service->links.push_back(std::move(link));
      putU32(out, kErrNone);
      putU32(out, static_cast<uint32_t>(service->links.back().id));
      putU32(out, 0);  // no abort channel
      putU32(out, kVxi11MaxWrite);
      return true;
    }
    case kDeviceWrite: {
      const int32_t id = args->i32();
      args->u32();  // io timeout
      args->u32();  // lock timeout
      const int32_t flags = args->i32();
      const std::string_view data = args->opaque(kVxi11MaxWrite);
      if (!args->ok()) return false;
      Vxi11Link* link = findLink(service, owner, id);
      if (link == nullptr) {
        putU32(out, kErrInvalidLink);
        putU32(out, 0);
        return true;
      }
      runMessages(service, link, data, (flags & kOpFlagEnd) != 0);
      putU32(out, kErrNone);
      putU32(out, static_cast<uint32_t>(data.size()));
      return true;
    }
    case kDeviceRead: {
      const int32_t id = args->i32();
      const uint32_t requestSize = args->u32();
      args->u32();  // io timeout
      args->u32();  // lock timeout
      const int32_t flags = args->i32();
      const int32_t termChar = args->i32();
      if (!args->ok()) return false;
      Vxi11Link* link = findLink(service, owner, id);
      if (link == nullptr || link->answers.empty()) {
        // Every answer is made when its query is written, so one that is not
        // here now never comes: a timeout at once, not after io_timeout.
        if (link != nullptr) reportScpiError(&link->scpi, kScpiQueryUnterminated);
        putU32(out, link == nullptr ? kErrInvalidLink : kErrIoTimeout);
        putU32(out, 0);
        putOpaque(out, {});
        return true;
      }
      // One answer message at most, up to its LF: that ends it (END).
      std::size_t take = link->answers.find('\n') + 1;
      int32_t reason = kReasonEnd;
      // A termination character inside the answer ends the read early, without END: for "1,2\n"
      // and a comma, "1," goes out with reason 2 and "2\n" stays. If the character is the LF
      // itself, the reason is 4 | 2 = 6.
      if ((flags & kOpFlagTermChar) != 0) {
        const std::size_t term = link->answers.find(static_cast<char>(termChar & 0xFF));
        if (term != std::string::npos && term + 1 <= take) {
          if (term + 1 < take) reason = 0;
          take = term + 1;
          reason |= kReasonTermChar;
        }
      }
      // The client's size is applied last and replaces the other reasons. With requestSize 2,
      // "1.5\n" yields "1." and reason 1, and the next read can get "5\n" with END. An exact fit,
      // size 4, keeps END.
      if (requestSize < take) {
        take = requestSize;
        reason = kReasonRequestCount;
      }
      putU32(out, kErrNone);
      putU32(out, static_cast<uint32_t>(reason));
      putOpaque(out, std::string_view(link->answers).substr(0, take));
      link->answers.erase(0, take);
      return true;
    }
    case kDestroyLink: {
      const int32_t id = args->i32();
      if (!args->ok()) return false;
      Vxi11Link* link = findLink(service, owner, id);
      // The vector is contiguous, so the pointer difference is the link's index. After the erase,
      // link is only compared with nullptr.
      if (link != nullptr) service->links.erase(service->links.begin() + (link - service->links.data()));
      putU32(out, link == nullptr ? kErrInvalidLink : kErrNone);
      return true;
    }
    default:
      // Trigger, clear, remote, local, locks, service requests, interrupt
      // channels: not offered. Each answers with its error and the rest of
      // its result in zeros.
      putU32(out, kErrNotSupported);
      if (procedure == kDeviceReadStb) putU32(out, 0);
      if (procedure == kDeviceDocmd) putOpaque(out, {});
      return true;
  }
}

}  // namespace

// The state between calls is all in input, so a header or fragment may arrive cut anywhere. On
// Record, input->record still holds the bytes: the caller has to empty it before the next call, or
// the next record is appended to it.
RpcFeed feedRpcRecord(RpcRecordInput* input, std::string_view* bytes) {
  for (;;) {
    // Wait for a fragment's header, then its length in bytes.
    if (input->buffer.size() < 4) {
      const std::size_t need = 4 - input->buffer.size();
      const std::size_t take = bytes->size() < need ? bytes->size() : need;
      input->buffer.append(bytes->data(), take);
      bytes->remove_prefix(take);
      if (input->buffer.size() < 4) return RpcFeed::More;
    }
    const unsigned char* h = reinterpret_cast<const unsigned char*>(input->buffer.data());
    const uint32_t header = (uint32_t{h[0]} << 24) | (uint32_t{h[1]} << 16) | (uint32_t{h[2]} << 8) | h[3];
    const bool last = (header & 0x80000000u) != 0;
    const uint32_t length = header & 0x7FFFFFFFu;
    // The length is checked before a byte of the fragment is awaited.
    if (length > kMostRecordBytes - input->record.size() || input->fragments >= kMostRecordFragments)
      return RpcFeed::Broken;
    // buffer holds the header and the fragment bytes that earlier calls brought, so a fragment of
    // 16 with 10 here needs 6 more. No more than need is taken, which keeps have from passing
    // length and leaves the next header in *bytes.
    const std::size_t have = input->buffer.size() - 4;
    const std::size_t need = length - have;
    const std::size_t take = bytes->size() < need ? bytes->size() : need;
    input->buffer.append(bytes->data(), take);
    bytes->remove_prefix(take);
    if (input->buffer.size() - 4 < length) return RpcFeed::More;
    input->record.append(input->buffer, 4, std::string::npos);
    input->buffer.clear();
    // Empty fragments do not grow record, so this count is what ends a long run of them: after 16
    // without a last one, the next header gives Broken.
    ++input->fragments;
    if (last) {
      input->fragments = 0;
      return RpcFeed::Record;
    }
  }
}

std::string markRpcRecord(const std::string& message) {
  std::string out;
  putU32(&out, 0x80000000u | static_cast<uint32_t>(message.size()));
  out += message;
  return out;
}

bool answerRpcCall(Vxi11Service* service, RpcProgram program, int owner, std::string_view call, std::string* reply) {
  XdrReader in(call);
  const uint32_t xid = in.u32();
  const uint32_t type = in.u32();
  if (!in.ok() || type != kCall) return false;
  const uint32_t rpcVersion = in.u32();
  const uint32_t prog = in.u32();
  const uint32_t vers = in.u32();
  const uint32_t procedure = in.u32();
  in.u32();
  in.opaque(kMostAuthBytes);  // credentials: any flavour
  in.u32();
  in.opaque(kMostAuthBytes);  // verifier
  if (!in.ok()) return false;

  // Up to here reply is untouched; from here on each path returns true with a full answer.
  reply->clear();
  if (rpcVersion != kRpcVersion) {
    putU32(reply, xid);
    putU32(reply, kReply);
    putU32(reply, kMsgDenied);
    putU32(reply, kRpcMismatch);
    putU32(reply, kRpcVersion);
    putU32(reply, kRpcVersion);
    return true;
  }
  const uint32_t wantProgram = program == RpcProgram::Portmapper ? kPortmapperProgram : kVxi11CoreProgram;
  const uint32_t wantVersion = program == RpcProgram::Portmapper ? kPortmapperVersion : kVxi11CoreVersion;
  if (prog != wantProgram) {
    acceptedHeader(reply, xid, kProgUnavail);
    return true;
  }
  if (vers != wantVersion) {
    acceptedHeader(reply, xid, kProgMismatch);
    putU32(reply, wantVersion);
    putU32(reply, wantVersion);
    return true;
  }

  // Collected apart from the reply, because the status in the header is known only after the
  // arguments are read; a GETPORT result made from garbage arguments is then left out.
  std::string results;
  bool known = true;
  bool argsOk = true;
  if (program == RpcProgram::Portmapper) {
    if (procedure == 0) {  // NULL
    } else if (procedure == 3) {  // GETPORT: the core channel's port, 0 for anything else
      const uint32_t askedProgram = in.u32();
      const uint32_t askedVersion = in.u32();
      const uint32_t protocol = in.u32();
      // The fourth word, a port, plays no part in the answer but must be present for ok().
      in.u32();
      argsOk = in.ok();
      const bool core = askedProgram == kVxi11CoreProgram && askedVersion == kVxi11CoreVersion && protocol == kIpProtoTcp;
      putU32(&results, core ? service->corePort : 0);
    } else {
      known = false;
    }
  } else if (procedure == 0) {  // NULL
  } else if (procedure >= kFirstCoreProcedure && procedure <= kLastCoreProcedure) {
    argsOk = coreCall(service, owner, procedure, &in, &results);
  } else {
    known = false;
  }
  if (!known) {
    acceptedHeader(reply, xid, kProcUnavail);
  } else if (!argsOk) {
    acceptedHeader(reply, xid, kGarbageArgs);
  } else {
    acceptedHeader(reply, xid, kSuccess);
    *reply += results;
  }
  return true;
}

void dropVxi11Links(Vxi11Service* service, int owner) {
  std::vector<Vxi11Link>& links = service->links;
  // Runs from the end, so an erase moves only links already checked and none is skipped.
  for (std::size_t i = links.size(); i-- > 0;) {
    if (links[i].owner == owner) links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Only measures, link by link and not summed; it neither trims nor blocks. Exactly 262144 bytes
// still pass, one more gives true.
bool vxi11AnswersOverflow(const Vxi11Service& service, int owner) {
  for (const Vxi11Link& link : service.links) {
    if (link.owner == owner && link.answers.size() > kMostUnreadAnswerBytes) return true;
  }
  return false;
}
