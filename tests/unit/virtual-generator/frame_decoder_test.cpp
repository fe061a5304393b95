// The virtual generator's frame decoding and its report lines.
#include "tools/virtual-generator/frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tools/virtual-generator/generator_settings.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Decodes a whole stream, fed in pieces of `piece` bytes, into report lines;
// a leftover is reported as at the end of a stream.
Lines decodeStream(const Bytes& stream, double step, std::size_t piece) {
  // One decoder lives across all the pieces, so a frame cut by one read is finished by a later
  // one. The frame list is new for each read, which keeps a finished frame from being printed
  // twice.
  FrameDecoder decoder;
  Lines lines;
  // The piece must be at least 1, or the loop would never advance. The last read is cut to what is
  // left: 10 bytes in threes go in as 3, 3, 3 and 1.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    std::vector<FrameChunk> frames;
    feedBytes(decoder, stream.data() + at, std::min(piece, stream.size() - at), &frames);
    for (const FrameChunk& f : frames) lines.push_back(formatFrameLine(f, step));
  }
  FrameChunk partial;
  if (takePartial(decoder, &partial)) lines.push_back(formatPartialLine(partial, nullptr));
  return lines;
}

// One table row. The three settings decide the step, and the lines are compared whole and in
// order, so a missing, extra or reordered report fails too.
struct StreamCase {
  const char* what;
  int32_t GenFreq, Cycle, AccumLen;
  Bytes stream;
  Lines lines;
};

// A frame is a command byte, 03 for channel 1 or 05 for channel 2, then the word, low byte first:
// 9C C4 20 00 is 0x0020C49C, or 2147484, and times the step 2000000 / 2^32 that is 1000.000164 Hz.
// The word is read as unsigned, so the one for -1000 Hz, -2147484, becomes 2^32 - 2147484 =
// 4292819812 and shows as 1998999.999836 Hz.
TEST(FrameDecoder, DecodesRecordedStreams) {
  const StreamCase cases[] = {
      {"the panel's frames for 1000 Hz, 2000 Hz and -1000 Hz with the default settings",
       20000000, 10, 32,
       {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x05, 0x37, 0x89, 0x41, 0x00, 0x05, 0x64, 0x3B, 0xDF, 0xFF},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
        "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz",
        "frame ch=2 word=4292819812 bytes=05 64 3B DF FF out=1998999.999836 Hz"}},
      {"AccumLen 24: 1000 Hz and 2000 Hz", 20000000, 10, 24,
       {0x03, 0xC5, 0x20, 0x00, 0x00, 0x05, 0x89, 0x41, 0x00, 0x00},
       {"frame ch=1 word=8389 bytes=03 C5 20 00 00 out=1000.046730 Hz",
        "frame ch=2 word=16777 bytes=05 89 41 00 00 out=1999.974251 Hz"}},
      {"Cycle 0: an infinite step, and 0 times infinity", 20000000, 0, 32,
       {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=inf Hz",
        "frame ch=2 word=0 bytes=05 00 00 00 00 out=nan Hz"}},
      {"negative GenFreq with Cycle 0", -5, 0, 32,
       {0x03, 0x01, 0x00, 0x00, 0x00}, {"frame ch=1 word=1 bytes=03 01 00 00 00 out=-inf Hz"}},
      {"GenFreq 0 and Cycle 0", 0, 0, 32, {0x03, 0x01, 0x00, 0x00, 0x00},
       {"frame ch=1 word=1 bytes=03 01 00 00 00 out=nan Hz"}},
      {"a negative step at word 0 is plain 0 Hz", 20000000, -10, 32, {0x05, 0x00, 0x00, 0x00, 0x00},
       {"frame ch=2 word=0 bytes=05 00 00 00 00 out=0.000000 Hz"}},
      {"unknown command bytes carry no frequency", 20000000, 10, 32,
       {0x07, 0x9C, 0xC4, 0x20, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF},
       {"frame ch=? cmd=07 word=2147484 bytes=07 9C C4 20 00", "frame ch=? cmd=04 word=4294967295 bytes=04 FF FF FF FF"}},
      {"a trailing partial frame", 20000000, 10, 32, {0x03, 0x9C, 0xC4, 0x20, 0x00, 0x03, 0x9C},
       {"frame ch=1 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz", "partial frame: 2 bytes 03 9C"}},
      {"a single stray byte", 20000000, 10, 32, {0x05}, {"partial frame: 1 byte 05"}},
      {"no bytes at all", 20000000, 10, 32, {}, {}},
  };
  for (const StreamCase& c : cases) {
    const double step = freqStepOf(GeneratorSettings{true, c.GenFreq, c.Cycle, c.AccumLen, "gen.ini"});
    // Where the reads split the stream must not matter.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      // Single bytes cut at every boundary, threes cut the 5-byte frames at shifting places, and
      // 64 exceeds the longest stream here, 15 bytes, so that one arrives whole.
      EXPECT_EQ(decodeStream(c.stream, step, piece), c.lines) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(FrameDecoder, IdleGapStartsANewFrame) {
  // The panel gave up after two bytes; after the gap the next frame is whole.
  const Bytes cutShort = {0x03, 0x9C};
  const Bytes next = {0x05, 0x37, 0x89, 0x41, 0x00};
  const double step = freqStepOf(GeneratorSettings{true, 20000000, 10, 32, "gen.ini"});

  FrameDecoder decoder;
  std::vector<FrameChunk> frames;
  feedBytes(decoder, cutShort.data(), cutShort.size(), &frames);
  FrameChunk partial;
  // Taking the partial frame also empties the decoder, which is what lets the 05 sent next count
  // as a command byte.
  ASSERT_TRUE(takePartial(decoder, &partial));
  EXPECT_EQ(formatPartialLine(partial, "idle gap"), "partial frame: 2 bytes 03 9C (idle gap)");
  EXPECT_FALSE(takePartial(decoder, &partial)) << "a partial frame is reported once";
  feedBytes(decoder, next.data(), next.size(), &frames);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(formatFrameLine(frames[0], step), "frame ch=2 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz");

  // Without the gap the same bytes stay out of step.
  Bytes joined = cutShort;
  joined.insert(joined.end(), next.begin(), next.end());
  // Here 05 37 89 fill up the frame begun by 03 9C, giving the word 0x8937059C = 2302084508, and
  // 41 00 are left over.
  EXPECT_EQ(decodeStream(joined, step, 1),
            (Lines{"frame ch=1 word=2302084508 bytes=03 9C 05 37 89 out=1071991.635486 Hz", "partial frame: 2 bytes 41 00"}));
}

}  // namespace
