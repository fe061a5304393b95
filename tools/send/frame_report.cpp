#include "tools/send/frame_report.h"

#include <cmath>
#include <cstdio>

#include "base/numbers.h"
#include "link/tuning_word.h"
#include "tools/virtual-generator/frame_decoder.h"

namespace {

// The word as the generator loads it: the frame's four bytes. It differs from
// the computed 64-bit word where that needs more than 32 bits.
uint32_t loadedWord(const CommandFrame& frame) {
  return static_cast<uint32_t>(frame[1]) | static_cast<uint32_t>(frame[2]) << 8 |
         static_cast<uint32_t>(frame[3]) << 16 | static_cast<uint32_t>(frame[4]) << 24;
}

std::string millisText(double millis) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", millis);
  return text;
}

}  // namespace

FrameReport reportFrame(int channel, int32_t freq, double freqStep) {
  FrameReport report{};
  report.channel = channel;
  report.freq = freq;
  report.frame = buildCommandFrame(channel, computeTuningWord(freq, freqStep));
  report.freqStep = freqStep;
  return report;
}

std::string formatFrameText(const FrameReport& r) {
  const uint32_t word = loadedWord(r.frame);
  std::string line;
  if (r.inSweep) line = "n=" + std::to_string(r.number) + " t=" + millisText(r.timeMillis) + " ms ";
  line += "ch=" + std::to_string(r.channel) + " freq=" + formatNumber(r.freq) + " word=" + std::to_string(word) +
          " bytes=" + formatBytes(r.frame.data(), r.frame.size()) +
          " out=" + formatFrequency(outputFrequency(word, r.freqStep)) + " Hz";
  return line;
}

std::string formatFrameJson(const FrameReport& r) {
  const uint32_t word = loadedWord(r.frame);
  const double out = outputFrequency(word, r.freqStep);
  std::string line = "{";
  if (r.inSweep) line += "\"n\":" + std::to_string(r.number) + ",\"t_ms\":" + millisText(r.timeMillis) + ",";
  line += "\"ch\":" + std::to_string(r.channel) + ",\"freq\":" + formatNumber(r.freq) +
          ",\"word\":" + std::to_string(word) + ",\"bytes\":\"" + formatBytes(r.frame.data(), r.frame.size()) +
          "\",\"out_hz\":" + (std::isfinite(out) ? formatFrequency(out) : std::string("null")) +
          ",\"sent\":" + (r.sent ? "true" : "false") + "}";
  return line;
}
