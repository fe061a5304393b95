/*
 * Cuts a byte stream into frames by count alone and renders frames and leftovers as text. Bytes
 * short of a frame stay in the decoder between feedBytes calls, until later bytes complete them or
 * takePartial hands them over.
 */
#include "tools/virtual-generator/frame_decoder.h"

#include <cstring>

#include "link/frame_text.h"
#include "link/tuning_word.h"

void feedBytes(FrameDecoder& decoder, const uint8_t* data, std::size_t length, std::vector<FrameChunk>* out) {
  for (std::size_t i = 0; i < length; ++i) {
    // The reset after a full frame keeps pendingCount below kFrameLength here, so the write stays
    // inside pending. With 3 bytes held, feeding 4 completes one frame and leaves 2.
    decoder.pending[decoder.pendingCount++] = data[i];
    if (decoder.pendingCount == kFrameLength) {
      FrameChunk frame{ChunkKind::Frame, {}, kFrameLength};
      std::memcpy(frame.bytes.data(), decoder.pending, kFrameLength);
      out->push_back(frame);
      decoder.pendingCount = 0;
    }
  }
}

bool takePartial(FrameDecoder& decoder, FrameChunk* partial) {
  if (decoder.pendingCount == 0) return false;
  *partial = FrameChunk{ChunkKind::Partial, {}, decoder.pendingCount};
  std::memcpy(partial->bytes.data(), decoder.pending, decoder.pendingCount);
  // Without this reset the next byte would join the abandoned ones and later frames would be cut
  // out of step.
  decoder.pendingCount = 0;
  return true;
}

int channelOfCommand(uint8_t command) {
  if (command == kSetFrequencyChannel1) return 1;
  if (command == kSetFrequencyChannel2) return 2;
  return 0;
}

std::string formatFrameLine(const FrameChunk& frame, double freqStep) {
  const uint32_t word = tuningWordOf(frame.bytes);
  const int channel = channelOfCommand(frame.bytes[0]);
  std::string line = "frame ch=";
  if (channel == 0) {
    line += "? cmd=" + formatBytes(frame.bytes.data(), 1);
  } else {
    // One digit is enough, as the channel is 1 or 2 here.
    line += static_cast<char>('0' + channel);
  }
  line += " word=" + std::to_string(word) + " bytes=" + formatBytes(frame.bytes.data(), kFrameLength);
  // The generator ignores a command it does not know, so such a frame sets no frequency.
  if (channel != 0) line += " out=" + formatFrequency(outputFrequency(word, freqStep)) + " Hz";
  return line;
}

std::string formatPartialLine(const FrameChunk& partial, const char* reason) {
  std::string line = "partial frame: " + std::to_string(partial.count) + (partial.count == 1 ? " byte " : " bytes ") +
                     formatBytes(partial.bytes.data(), partial.count);
  // A null reason and an empty one both leave out the parentheses.
  if (reason != nullptr && reason[0] != '\0') line += std::string(" (") + reason + ")";
  return line;
}
