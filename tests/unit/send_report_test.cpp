// wavedesk-send's lines per frame: the panel's bytes for the frequency, the
// 32-bit word the generator loads and the frequency it really gives, as text
// and as JSON.
#include <gtest/gtest.h>

#include <string>

#include "link/tuning_word.h"
#include "tools/send/frame_report.h"

namespace {

struct ReportCase {
  int32_t GenFreq, Cycle, AccumLen;
  int channel;
  int32_t freq;
  const char* text;
  const char* json;
};

TEST(FrameReport, ShowsThePanelsFrameAndWhatTheGeneratorMakesOfIt) {
  const ReportCase cases[] = {
      {20000000, 10, 32, 1, 1000, "ch=1 freq=1000 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
       "{\"ch\":1,\"freq\":1000,\"word\":2147484,\"bytes\":\"03 9C C4 20 00\",\"out_hz\":1000.000164,\"sent\":true}"},
      {20000000, 10, 32, 2, 2000, "ch=2 freq=2000 word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz", nullptr},
      // The computed word 2^32 does not fit the frame: the generator gets 0.
      {20000000, 10, 32, 1, 2000000, "ch=1 freq=2000000 word=0 bytes=03 00 00 00 00 out=0.000000 Hz", nullptr},
      {20000000, 10, 32, 1, 2000001, "ch=1 freq=2000001 word=2147 bytes=03 63 08 00 00 out=0.999775 Hz", nullptr},
      // A negative word goes in two's complement and sets the image frequency.
      {20000000, 10, 32, 2, -1000, "ch=2 freq=-1000 word=4292819812 bytes=05 64 3B DF FF out=1998999.999836 Hz",
       "{\"ch\":2,\"freq\":-1000,\"word\":4292819812,\"bytes\":\"05 64 3B DF FF\",\"out_hz\":1998999.999836,"
       "\"sent\":true}"},
      {20000000, 10, 24, 1, 1000, "ch=1 freq=1000 word=8389 bytes=03 C5 20 00 00 out=1000.046730 Hz", nullptr},
      {33554432, 1, 24, 1, 5, "ch=1 freq=5 word=2 bytes=03 02 00 00 00 out=4.000000 Hz", nullptr},  // ties to even
      // GenFreq 0: step 0, word INT64_MIN, low bytes zero.
      {0, 10, 32, 1, 1000, "ch=1 freq=1000 word=0 bytes=03 00 00 00 00 out=0.000000 Hz", nullptr},
      // Cycle 0: an infinite step, word 0, and no frequency to speak of.
      {20000000, 0, 32, 2, 1000, "ch=2 freq=1000 word=0 bytes=05 00 00 00 00 out=nan Hz",
       "{\"ch\":2,\"freq\":1000,\"word\":0,\"bytes\":\"05 00 00 00 00\",\"out_hz\":null,\"sent\":true}"},
  };
  for (const ReportCase& c : cases) {
    FrameReport r = reportFrame(c.channel, c.freq, computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen));
    r.sent = true;
    EXPECT_EQ(formatFrameText(r), c.text);
    if (c.json != nullptr) {
      EXPECT_EQ(formatFrameJson(r), c.json);
    }
  }
}

TEST(FrameReport, SweepFramesCarryTheirNumberAndTime) {
  FrameReport r = reportFrame(1, 1000, computeFreqStep(20000000, 10, 32));
  r.inSweep = true;
  r.number = 12;
  r.timeMillis = 240.0126;
  EXPECT_EQ(formatFrameText(r), "n=12 t=240.013 ms ch=1 freq=1000 word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");
  EXPECT_EQ(formatFrameJson(r), "{\"n\":12,\"t_ms\":240.013,\"ch\":1,\"freq\":1000,\"word\":2147484,"
                                "\"bytes\":\"03 9C C4 20 00\",\"out_hz\":1000.000164,\"sent\":false}");
}

}  // namespace
