// wavedesk-send's lines per frame: the panel's bytes for the frequency asked
// for, the 32-bit word the generator loads and the frequency it really gives,
// as text and as JSON; a frame that failed says so; the records that open
// and close a JSON run.
#include <gtest/gtest.h>

#include <string>

#include "link/tuning_word.h"
#include "tools/send/frame_report.h"

namespace {

// Checks the text and JSON that describe one generator frame, first as plain cases in a table,
// then with sweep fields and an error added, and last the records around a JSON run. A request in
// hertz goes through reportFrame, which fills in the tuning word and frame bytes from a frequency
// step, and the formatters turn that report into a line. Expected lines are written out in full,
// so a change in field order, spacing or rounding fails here.
struct ReportCase {
  int32_t GenFreq, Cycle, AccumLen;
  int channel;
  double req;
  const char* text;
  const char* json;
};

// First row traced: 20000000 / 10 / 2^32 is about 0.00046566 Hz per count, so 1000 Hz needs
// 2147483.648 counts, rounded to 2147484, or 0x20C49C. The bytes are 03 for channel 1 (05 for
// channel 2), then the word with its low byte first: 9C C4 20 00.
TEST(FrameReport, ShowsThePanelsFrameTheFrequencyAskedForAndTheOneItGives) {
  const ReportCase cases[] = {
      {20000000, 10, 32, 1, 1000, "ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz",
       "{\"ch\":1,\"req_hz\":1000,\"word\":2147484,\"bytes\":\"03 9C C4 20 00\",\"out_hz\":1000.000164,"
       "\"sent\":true}"},
      {20000000, 10, 32, 2, 2000, "ch=2 req=2000 Hz word=4294967 bytes=05 37 89 41 00 out=1999.999862 Hz", nullptr},
      // The largest word at the defaults, and the fraction of a hertz kept.
      {20000000, 10, 32, 1, 1999999.9995, "ch=1 req=1999999.9995 Hz word=4294967295 bytes=03 FF FF FF FF "
       "out=1999999.999534 Hz", nullptr},
      {20000000, 10, 32, 2, 1.2589254117941673,
       "ch=2 req=1.2589254117941673 Hz word=2704 bytes=05 90 0A 00 00 out=1.259148 Hz",
       "{\"ch\":2,\"req_hz\":1.2589254117941673,\"word\":2704,\"bytes\":\"05 90 0A 00 00\",\"out_hz\":1.259148,"
       "\"sent\":true}"},
      {20000000, 10, 24, 1, 1000, "ch=1 req=1000 Hz word=8389 bytes=03 C5 20 00 00 out=1000.046730 Hz", nullptr},
      {33554432, 1, 24, 1, 5, "ch=1 req=5 Hz word=2 bytes=03 02 00 00 00 out=4.000000 Hz", nullptr},  // ties to even
      {33554432, 1, 24, 1, 7, "ch=1 req=7 Hz word=4 bytes=03 04 00 00 00 out=8.000000 Hz", nullptr},  // and up
      {20000000, 10, 32, 1, 1e6, "ch=1 req=1000000 Hz word=2147483648 bytes=03 00 00 00 80 out=1000000.000000 Hz",
       nullptr},
  };
  for (const ReportCase& c : cases) {
    const double step = computeFreqStep(c.GenFreq, c.Cycle, c.AccumLen);
    FrameReport r = reportFrame(c.channel, c.req, step);
    // The text form has no mark for a sent frame; this flag shows only in the JSON, which would
    // otherwise end in false.
    r.sent = true;
    EXPECT_EQ(formatFrameText(r), c.text);
    // A null json means that only the text is compared for that row.
    if (c.json != nullptr) {
      EXPECT_EQ(formatFrameJson(r), c.json);
    }
    // Whole hertz: exactly the panel's word.
    if (c.req == static_cast<int32_t>(c.req)) {
      // Fractional requests are left out because computeTuningWord is given whole hertz here:
      // 1999999.9995 would be cut to 1999999 and give another word.
      EXPECT_EQ(tuningWordOf(r.frame), static_cast<uint32_t>(computeTuningWord(static_cast<int32_t>(c.req), step)));
    }
  }
}

TEST(FrameReport, SweepFramesCarryTheirNumberAndTimeAndAFailedOneItsError) {
  FrameReport r = reportFrame(1, 1000, computeFreqStep(20000000, 10, 32));
  r.inSweep = true;
  r.number = 12;
  // Times are rounded to three decimals, so 240.0126 prints as 240.013.
  r.timeMillis = 240.0126;
  // Neither sent nor error is set yet: the text says nothing of it, while the JSON already says
  // false.
  EXPECT_EQ(formatFrameText(r), "n=12 t=240.013 ms ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 out=1000.000164 Hz");
  EXPECT_EQ(formatFrameJson(r), "{\"n\":12,\"t_ms\":240.013,\"ch\":1,\"req_hz\":1000,\"word\":2147484,"
                                "\"bytes\":\"03 9C C4 20 00\",\"out_hz\":1000.000164,\"sent\":false}");
  r.error = "the port did not take every byte of the frame (Input/output error)";
  EXPECT_EQ(formatFrameText(r), "n=12 t=240.013 ms ch=1 req=1000 Hz word=2147484 bytes=03 9C C4 20 00 "
                                "out=1000.000164 Hz failed: the port did not take every byte of the frame "
                                "(Input/output error)");
  EXPECT_EQ(formatFrameJson(r), "{\"n\":12,\"t_ms\":240.013,\"ch\":1,\"req_hz\":1000,\"word\":2147484,"
                                "\"bytes\":\"03 9C C4 20 00\",\"out_hz\":1000.000164,\"sent\":false,"
                                "\"error\":\"the port did not take every byte of the frame (Input/output error)\"}");
}

TEST(FrameReport, TheRecordsAroundAJsonRunAreValidJsonWhateverTheirTexts) {
  EXPECT_EQ(formatOpenedJson("/dev/ttyS0", "COM1", 9600), "{\"opened\":\"/dev/ttyS0\",\"port\":\"COM1\",\"baud\":9600}");
  // The literal is the device name \\.\COM3; JSON doubles each of its backslashes.
  EXPECT_EQ(formatOpenedJson("\\\\.\\COM3", "COM3", 19200),
            "{\"opened\":\"\\\\\\\\.\\\\COM3\",\"port\":\"COM3\",\"baud\":19200}");
  // An empty error text leaves the error key out altogether.
  EXPECT_EQ(formatEndJson("done", 5, 5, 0, ""), "{\"end\":\"done\",\"frames\":5,\"of\":5,\"exit\":0}");
  EXPECT_EQ(formatEndJson("stopped", 3, 99, 143, "stopped after 3 of 99 frames"),
            "{\"end\":\"stopped\",\"frames\":3,\"of\":99,\"exit\":143,\"error\":\"stopped after 3 of 99 frames\"}");
  // Quote and backslash get a backslash; control characters take the four-digit form, newline and
  // tab included, and so does 0x7F.
  EXPECT_EQ(jsonString("a \"b\"\\c\n\t\x01\x7F"), "\"a \\\"b\\\"\\\\c\\u000A\\u0009\\u0001\\u007F\"");
}

}  // namespace
