#pragma once
// The one-way line to the generator.
#include <cstddef>
#include <cstdint>

#include <string>

#include "base/port_handle.h"
#include "link/command_frame.h"
#include "link/serial_port.h"

// Opens and configures the port named by PortName, as the device \\.\NAME, at
// BaudRate and stores it in SerialLink. False when the port cannot be opened
// or configured, and for a name too long to be a port; no port is held then.
bool openSerialLink();

// The same on a device path given whole (the command-line sender's --port).
bool openSerialLinkAt(const std::string& devicePath);

// The same, keeping in `found` the line settings the port had before, for
// closeSerialLinkRestoring.
bool openSerialLinkKeeping(const std::string& devicePath, LineSettings* found);

// Puts the line settings back as they were found, then closes the port.
void closeSerialLinkRestoring(const LineSettings& found);

// The port's name as PortName holds it: the whole name, or the first
// kPortNameMaxLength characters of one too long to open.
std::string serialPortName();
// True when the settings named a port longer than any that is opened.
bool serialPortNameTooLong();

// The device a port name opens: the name in the device namespace, \\.\ and
// the name (the form that makes COM10 and up work). A name written in that
// form already, as some adapters' manuals tell users to, is taken as it is.
std::string serialDevicePath(const std::string& name);

// Computes the channel's tuning word, writes the command frame with
// writeFrame and, when the frame went out whole (written and drained), stores
// the word in TuningWord1 or TuningWord2: they hold the last word the
// generator was sent whole.
void sendFrequency(int channel, int32_t Freq);

// What became of a frame on the line.
struct FrameOutcome {
  bool written;  // the driver took every byte
  bool drained;  // and its output queue emptied within drainDeadlineMillis
};

// Writes the frame byte by byte and waits until the driver's output queue is
// empty, for no longer than drainDeadlineMillis(BaudRate). At the first byte
// the driver does not take, the rest of the frame is not written and what
// the driver still holds in its queue is taken back (portPurgeOutput), so
// that no piece of the frame goes out later; then there is no wait, and the
// frame is neither written nor drained. The command-line sender reports the
// outcome.
FrameOutcome writeFrame(PortHandle port, const CommandFrame& frame, int32_t BaudRate);

// writeFrame's two halves, for a caller that waits for the drain itself (the
// server, between its clients' requests): the bytes written, none after the
// first the driver does not take and the driver's queue purged then (false);
// and whether the driver has sent all it took (an output queue that is
// empty, or cannot be asked).
bool writeFrameBytes(PortHandle port, const CommandFrame& frame);
bool portOutputDrained(PortHandle port);

// writeFrameBytes in steps that never wait, for the server's event loop: each
// step writes the bytes the driver takes now. A byte that finds no room is
// tried again at later steps for as long as writeFrameBytes would wait for it
// (the link's write time-out); after that, or at a byte that fails, the rest
// is not written and the driver's queue is purged, as there.
struct FrameWriting {
  CommandFrame frame;
  std::size_t next;      // the next byte to write
  bool waitingForRoom;   // since roomSince
  uint32_t roomSince;
};
enum class FrameWriteStep { Written, Later, Failed };
FrameWriting startFrameWriting(const CommandFrame& frame);
// How long a one-byte write waits for room: the link's write time-out.
uint32_t byteWriteTimeoutMillis();
FrameWriteStep stepFrameWriting(PortHandle port, FrameWriting* writing);

// What went wrong with a frame (not written whole, or not drained in time),
// with the system's reason where it gave one.
std::string frameTrouble(const FrameOutcome& outcome, int32_t BaudRate);

// What a frame that did not go out whole may leave behind, for the tools'
// error texts: the frame has no marker and no length, so bytes of it that
// reached the generator before the line stuck are read with the next frame.
constexpr const char kCutFrameNote[] =
    "the generator may hold part of this frame and misread the next one until it is reset or, if it drops a "
    "partial frame after a pause, until that pause has passed";

// Releases the port, if one is open.
void closeSerialLink();

// How long writeFrame waits for the output queue to drain at a line speed:
// never less than the frame takes on a healthy line, plus a margin.
uint32_t drainDeadlineMillis(int32_t BaudRate);
