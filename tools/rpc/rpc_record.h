#pragma once
// ONC RPC over TCP (RFC 5531, record marking): a four-byte header of the
// last-fragment bit and a 31-bit length before each fragment of a record.
// For servers and clients alike.
#include <cstdint>
#include <string>
#include <string_view>

// What a peer can make the reader hold: bytes in one record (a VXI-11
// DEVICE_WRITE of the largest size a link offers, and its headers) and
// fragments in one record.
constexpr uint32_t kMostRecordBytes = 65 * 1024;
constexpr int kMostRecordFragments = 16;

struct RpcRecordInput {
  std::string buffer;  // bytes not yet taken into a fragment
  std::string record;  // the fragments of the record so far
  int fragments;
};

enum class RpcFeed { More, Record, Broken };

// Takes bytes from `*bytes` until a record is whole (Record, the record in
// `input->record`, the bytes after it left in `*bytes`), the bytes are used
// up (More), or the stream breaks a bound or the format (Broken: close it).
RpcFeed feedRpcRecord(RpcRecordInput* input, std::string_view* bytes);

// One record (or datagram) as it goes out on TCP: with its header.
std::string markRpcRecord(const std::string& message);
