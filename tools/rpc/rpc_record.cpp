/*
 * Rebuilds records from a byte stream that may be cut anywhere, and puts the header on outgoing
 * ones. Between calls, buffer holds the header and body of the fragment under way and record the
 * finished fragments. The caller has to empty record after taking it, since the next fragment is
 * appended to what is there.
 */
#include "tools/rpc/rpc_record.h"

#include "tools/rpc/xdr.h"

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
    XdrReader headerReader(std::string_view(input->buffer).substr(0, 4));
    const uint32_t header = headerReader.u32();
    const bool last = (header & 0x80000000u) != 0;
    const uint32_t length = header & 0x7FFFFFFFu;
    // The length is checked before a byte of the fragment is awaited.
    if (length > kMostRecordBytes - input->record.size() || input->fragments >= kMostRecordFragments)
      return RpcFeed::Broken;
    // The 4 header bytes stay in buffer until the fragment is whole: with 10 bytes held and a
    // length of 20, have is 6 and 14 more are needed.
    const std::size_t have = input->buffer.size() - 4;
    const std::size_t need = length - have;
    const std::size_t take = bytes->size() < need ? bytes->size() : need;
    input->buffer.append(bytes->data(), take);
    bytes->remove_prefix(take);
    if (input->buffer.size() - 4 < length) return RpcFeed::More;
    input->record.append(input->buffer, 4, std::string::npos);
    input->buffer.clear();
    ++input->fragments;
    if (last) {
      input->fragments = 0;
      return RpcFeed::Record;
    }
  }
}

std::string markRpcRecord(const std::string& message) {
  std::string out;
  putXdrU32(&out, 0x80000000u | static_cast<uint32_t>(message.size()));
  out += message;
  return out;
}
