/*
 * Builds the record of one frame and turns records into text or JSON lines, without printing or
 * sending anything. reportFrame fills in what is known before sending; the caller sets the rest
 * before a formatter runs. Word and output frequency are read back from the frame's bytes, so a
 * line shows what the frame really holds.
 */
#include "tools/send/frame_report.h"

#include <cstdio>

#include "link/frame_text.h"
#include "link/frequency_range.h"
#include "link/tuning_word.h"
#include "tools/common/frequency_text.h"

namespace {

std::string millisText(double millis) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", millis);
  return text;
}

}  // namespace

std::string outFrequencyText(const FrameReport& r) {
  return formatFrequency(outputFrequency(tuningWordOf(r.frame), r.freqStep));
}

FrameReport reportFrame(int channel, double hz, double freqStep) {
  // Zeroed first: until the caller says otherwise, the frame counts as unsent, outside a sweep and
  // without an error.
  FrameReport report{};
  report.channel = channel;
  report.req = hz;
  report.frame = buildCommandFrame(channel, computeTuningWordHz(hz, freqStep));
  report.freqStep = freqStep;
  return report;
}

std::string formatFrameText(const FrameReport& r) {
  // In the header's example the bytes 9C C4 20 00, lowest first, are 0x20C49C, which is 2147484.
  const uint32_t word = tuningWordOf(r.frame);
  std::string line;
  if (r.inSweep) line = "n=" + std::to_string(r.number) + " t=" + millisText(r.timeMillis) + " ms ";
  line += "ch=" + std::to_string(r.channel) + " req=" + frequencyText(r.req) + " Hz word=" + std::to_string(word) +
          " bytes=" + formatBytes(r.frame.data(), r.frame.size()) +
          " out=" + outFrequencyText(r) + " Hz";
  if (!r.error.empty()) line += " failed: " + r.error;
  return line;
}

std::string formatFrameJson(const FrameReport& r) {
  const uint32_t word = tuningWordOf(r.frame);
  std::string line = "{";
  if (r.inSweep) line += "\"n\":" + std::to_string(r.number) + ",\"t_ms\":" + millisText(r.timeMillis) + ",";
  line += "\"ch\":" + std::to_string(r.channel) + ",\"req_hz\":" + frequencyText(r.req) +
          ",\"word\":" + std::to_string(word) + ",\"bytes\":\"" + formatBytes(r.frame.data(), r.frame.size()) +
          "\",\"out_hz\":" + outFrequencyText(r) +
          ",\"sent\":" + (r.sent ? "true" : "false");
  if (!r.error.empty()) line += ",\"error\":" + jsonString(r.error);
  return line + "}";
}

std::string formatOpenedJson(const std::string& device, const std::string& port, int32_t baud) {
  return "{\"opened\":" + jsonString(device) + ",\"port\":" + jsonString(port) + ",\"baud\":" + std::to_string(baud) +
         "}";
}

std::string formatEndJson(const char* end, uint64_t frames, uint64_t of, int exitCode, const std::string& error) {
  // `end` goes in unescaped, so it must be a plain word, and not null.
  std::string line = "{\"end\":\"" + std::string(end) + "\",\"frames\":" + std::to_string(frames) +
                     ",\"of\":" + std::to_string(of) + ",\"exit\":" + std::to_string(exitCode);
  if (!error.empty()) line += ",\"error\":" + jsonString(error);
  return line + "}";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // Unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and fall
  // under the control characters below.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);  // other bytes as they are: a device name in UTF-8 stays UTF-8
    }
  }
  return out + "\"";
}
