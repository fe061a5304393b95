#pragma once
// Splits the byte stream the panel sends into five-byte command frames, as the
// generator does, and turns frames and leftovers into one text line each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/command_frame.h"

constexpr std::size_t kFrameLength = std::tuple_size<CommandFrame>::value;

enum class ChunkKind {
  Frame,    // five bytes: command, then the tuning word, least significant byte first
  Partial,  // one to four bytes that never became a frame
};

struct FrameChunk {
  ChunkKind kind;
  CommandFrame bytes;  // of a partial frame, the first `count`
  std::size_t count;   // 5 for a frame, 1 to 4 for a partial frame
};

// Bytes received since the last complete frame.
struct FrameDecoder {
  uint8_t pending[kFrameLength];
  std::size_t pendingCount = 0;
};

// Appends one Frame chunk to `out` for each frame that the bytes complete.
void feedBytes(FrameDecoder& decoder, const uint8_t* data, std::size_t length, std::vector<FrameChunk>* out);

// Gives up the frame in progress (end of stream, exit, idle gap): returns true
// and the bytes as a Partial chunk when there were any; the next byte then
// starts a new frame.
bool takePartial(FrameDecoder& decoder, FrameChunk* partial);

// 1 for command 3, 2 for command 5, 0 for any other command byte.
int channelOfCommand(uint8_t command);

// "frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz", or for a
// command byte the generator does not know "frame ch=? cmd=07 word=... bytes=...".
std::string formatFrameLine(const FrameChunk& frame, double freqStep);

// "partial frame: 2 bytes 03 9C", followed by `reason` in parentheses when given.
std::string formatPartialLine(const FrameChunk& partial, const char* reason);
