#pragma once
// Platform seam: the serial device and a millisecond clock. The Windows build
// defines these over the Win32 communications interface; tests link a fake.
#include <cstdint>
#include <string>

#include "base/port_handle.h"

// The driver's line settings. The named fields are the ones the link sets;
// `driverBlock` carries the driver's whole record (a Win32 DCB) unchanged, so
// that every field the link does not name keeps the driver's value.
struct LineSettings {
  uint32_t BaudRate;
  uint8_t ByteSize;
  uint8_t Parity;    // kNoParity, ...
  uint8_t StopBits;  // kOneStopBit, ...
  bool fParity;
  bool fOutxCtsFlow;
  uint8_t fRtsControl;  // kRtsControlDisable, ...
  unsigned char driverBlock[64];
};

constexpr uint8_t kNoParity = 0;
constexpr uint8_t kOneStopBit = 0;
constexpr uint8_t kRtsControlDisable = 0;

struct PortTimeouts {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

// Opens an existing device for reading and writing, exclusively, without
// overlapped I/O. kNoPort on failure.
PortHandle portOpen(const char* devicePath);
bool portSetupQueues(PortHandle port, uint32_t inputBytes, uint32_t outputBytes);
bool portGetLineSettings(PortHandle port, LineSettings* settings);
bool portSetLineSettings(PortHandle port, const LineSettings& settings);
bool portSetTimeouts(PortHandle port, const PortTimeouts& timeouts);
bool portClearDtr(PortHandle port);
// One synchronous one-byte write.
bool portWriteByte(PortHandle port, uint8_t byte);
// One one-byte write that does not wait for room (on Windows, no longer than
// the system's shortest write time-out): taken, no room now, or failed.
enum class PortWriteNow { Taken, NoRoom, Failed };
PortWriteNow portWriteByteNow(PortHandle port, uint8_t byte);
// Bytes still in the driver's output queue; a failed query gives -1 (which the
// drain wait, like an empty queue, does not wait on).
int32_t portOutputQueueCount(PortHandle port);
// Takes back every byte the driver holds in its output queue: none of them
// goes out. A failure is not kept for portFailureText, which goes on telling
// why the write before it failed.
bool portPurgeOutput(PortHandle port);
void portClose(PortHandle port);

// Puts back line settings as portGetLineSettings found them, whole (the
// driver's own record, not only the named fields).
bool portRestoreLineSettings(PortHandle port, const LineSettings& found);

// The system's own words for why the last port call that failed did ("No
// such file or directory", "Access is denied."), in UTF-8, with a hint where
// one helps.
std::string portFailureText();

// The device portOpen opens for `devicePath`: the path itself on Windows; on
// Linux \\.\COM3 is /dev/ttyS2.
std::string portDeviceName(const char* devicePath);

// A millisecond clock for bounding the drain wait. It wraps to 0 after 2^32
// ms; callers compare differences, which stay right across the wrap.
uint32_t monotonicMillis();
