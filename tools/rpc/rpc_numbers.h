#pragma once
// The numbers of ONC RPC's messages (RFC 5531), of the portmapper (RFC 1833,
// version 2) and of VXI-11's core channel (VXI-11 B.6), for the server and
// for clients alike.
#include <cstdint>

// RPC messages.
constexpr uint32_t kRpcCall = 0;
constexpr uint32_t kRpcReply = 1;
constexpr uint32_t kRpcVersion = 2;
constexpr uint32_t kRpcMsgAccepted = 0;
constexpr uint32_t kRpcMsgDenied = 1;
constexpr uint32_t kRpcMismatch = 0;  // why a call was denied
constexpr uint32_t kRpcSuccess = 0;   // accept_stat
constexpr uint32_t kRpcProgUnavail = 1;
constexpr uint32_t kRpcProgMismatch = 2;
constexpr uint32_t kRpcProcUnavail = 3;
constexpr uint32_t kRpcGarbageArgs = 4;

// The portmapper.
constexpr uint32_t kPortmapperProgram = 100000;
constexpr uint32_t kPortmapperVersion = 2;
constexpr uint16_t kPortmapperPort = 111;
constexpr uint32_t kPortmapperGetPort = 3;
constexpr uint32_t kIpProtoTcp = 6;

// VXI-11's core channel: its program, procedures, errors, flags and reasons.
constexpr uint32_t kVxi11CoreProgram = 0x0607AF;
constexpr uint32_t kVxi11CoreVersion = 1;
enum Vxi11Procedure : uint32_t {
  kVxi11CreateLink = 10,
  kVxi11DeviceWrite = 11,
  kVxi11DeviceRead = 12,
  kVxi11DeviceReadStb = 13,
  kVxi11DeviceDocmd = 22,
  kVxi11DestroyLink = 23,
  kVxi11FirstProcedure = 10,
  kVxi11LastProcedure = 26,
};
constexpr int32_t kVxi11ErrNone = 0;
constexpr int32_t kVxi11ErrInvalidLink = 4;
constexpr int32_t kVxi11ErrNotSupported = 8;
constexpr int32_t kVxi11ErrOutOfResources = 9;
constexpr int32_t kVxi11ErrIoTimeout = 15;
constexpr int32_t kVxi11FlagEnd = 0x08;       // a write's last bytes
constexpr int32_t kVxi11FlagTermChar = 0x80;  // a read ends at termChar
constexpr int32_t kVxi11ReasonRequestCount = 0x01;
constexpr int32_t kVxi11ReasonTermChar = 0x02;
constexpr int32_t kVxi11ReasonEnd = 0x04;
