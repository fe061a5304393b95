/*
 * Collects bytes into fixed-length frames and formats frames and leftovers as text. The decoder
 * carries an unfinished frame from one feedBytes call to the next, so reads may split the stream
 * anywhere. There is no start marker: alignment depends on counting alone, and takePartial is the
 * way to drop a broken frame and begin again. The formatting functions keep no state.
 */
#include "tools/virtual-generator/frame_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void feedBytes(FrameDecoder& decoder, const uint8_t* data, std::size_t length, std::vector<FrameChunk>* out) {
  for (std::size_t i = 0; i < length; ++i) {
    // pendingCount is below kFrameLength here, since a full frame resets it at once, so the write
    // stays inside pending. With 3 bytes pending, 4 new ones complete one frame and leave 2.
    decoder.pending[decoder.pendingCount++] = data[i];
    if (decoder.pendingCount == kFrameLength) {
      FrameChunk frame{ChunkKind::Frame, {}, kFrameLength};
      std::memcpy(frame.bytes, decoder.pending, kFrameLength);
      out->push_back(frame);
      decoder.pendingCount = 0;
    }
  }
}

bool takePartial(FrameDecoder& decoder, FrameChunk* partial) {
  if (decoder.pendingCount == 0) return false;
  *partial = FrameChunk{ChunkKind::Partial, {}, decoder.pendingCount};
  std::memcpy(partial->bytes, decoder.pending, decoder.pendingCount);
  decoder.pendingCount = 0;
  return true;
}

int channelOfCommand(uint8_t command) {
  if (command == 3) return 1;
  if (command == 5) return 2;
  return 0;
}

uint32_t tuningWordOf(const FrameChunk& frame) {
  // Each byte is widened before its shift, as a plain int would overflow into the sign bit for a
  // top byte of 80 or more. Bytes 9C C4 20 00 give 0x0020C49C, which is 2147484.
  return static_cast<uint32_t>(frame.bytes[1]) | static_cast<uint32_t>(frame.bytes[2]) << 8 |
         static_cast<uint32_t>(frame.bytes[3]) << 16 | static_cast<uint32_t>(frame.bytes[4]) << 24;
}

double outputFrequency(uint32_t word, double freqStep) { return static_cast<double>(word) * freqStep; }

std::string formatFrequency(double hz) {
  if (std::isnan(hz)) return "nan";  // printf would give "-nan" for some NaNs
  if (std::isinf(hz)) return hz > 0 ? "inf" : "-inf";
  if (hz == 0) hz = 0.0;  // word 0 times a negative step: the generator is at 0 Hz, not -0
  // The first call only measures, so even a huge value fits. The extra byte is for the terminating
  // null and is trimmed off afterwards.
  const int size = std::snprintf(nullptr, 0, "%.6f", hz);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.6f", hz);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string formatBytes(const uint8_t* bytes, std::size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string formatFrameLine(const FrameChunk& frame, double freqStep) {
  const uint32_t word = tuningWordOf(frame);
  const int channel = channelOfCommand(frame.bytes[0]);
  std::string line = "frame ch=";
  if (channel == 0) {
    // An unknown command shows its own byte, so the line still tells what arrived.
    line += "? cmd=" + formatBytes(frame.bytes, 1);
  } else {
    line += static_cast<char>('0' + channel);
  }
  line += " word=" + std::to_string(word) + " bytes=" + formatBytes(frame.bytes, kFrameLength);
  // The generator ignores a command it does not know, so such a frame sets no frequency.
  if (channel != 0) line += " out=" + formatFrequency(outputFrequency(word, freqStep)) + " Hz";
  return line;
}

std::string formatPartialLine(const FrameChunk& partial, const char* reason) {
  std::string line = "partial frame: " + std::to_string(partial.count) + (partial.count == 1 ? " byte " : " bytes ") +
                     formatBytes(partial.bytes, partial.count);
  if (reason != nullptr && reason[0] != '\0') line += std::string(" (") + reason + ")";
  return line;
}
