/*
 * Writes points as CSV, JSON or plain text and finds the -3 dB frequency. The small text helpers
 * return an empty string for a value that is not a number, and each writer turns that into its own
 * mark: nothing in the CSV, null in JSON, "invalid" in text. Precision is set in those helpers, so
 * the three record formats show the same digits.
 */
#include "tools/response/response_output.h"

#include <cmath>
#include <cstdio>

namespace {

// `format` must take exactly one double.
std::string number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string hzText(double hz) { return number("%.6f", hz); }
std::string voltsText(const Reading& r) { return r.valid ? number("%.6g", r.value) : std::string(); }
std::string phaseText(const Reading& r) { return r.valid ? number("%.3f", r.value) : std::string(); }
// The gain is worked out from the two amplitudes at each call, so it is missing whenever either of
// them is invalid or not above 0.
std::string gainText(const ResponsePoint& p) {
  double gain = 0;
  return gainOf(p, &gain) ? number("%.4f", gain) : std::string();
}

std::string orNull(const std::string& text) { return text.empty() ? "null" : text; }
std::string orInvalid(const std::string& text) { return text.empty() ? "invalid" : text; }

}  // namespace

std::string responseCsv(const std::vector<ResponsePoint>& points) {
  std::string csv = std::string(kResponseCsvHeader) + "\n";
  for (const ResponsePoint& p : points)
    csv += hzText(p.hz) + "," + voltsText(p.vin) + "," + voltsText(p.vout) + "," + gainText(p) + "," +
           phaseText(p.phase) + "\n";
  return csv;
}

// The numbers go in without quotes, which is why an empty text must become null: an empty place
// after the colon would not be JSON.
std::string responsePointJson(const ResponsePoint& p, uint64_t k) {
  return "{\"n\":" + std::to_string(k) + ",\"hz\":" + hzText(p.hz) + ",\"vin_vpp\":" + orNull(voltsText(p.vin)) +
         ",\"vout_vpp\":" + orNull(voltsText(p.vout)) + ",\"gain_db\":" + orNull(gainText(p)) +
         ",\"phase_deg\":" + orNull(phaseText(p.phase)) + "}";
}

std::string responsePointText(const ResponsePoint& p, uint64_t k) {
  const std::string vin = voltsText(p.vin), vout = voltsText(p.vout), gain = gainText(p), phase = phaseText(p.phase);
  return "n=" + std::to_string(k) + " hz=" + hzText(p.hz) + " vin=" + (vin.empty() ? "invalid" : vin + " V") +
         " vout=" + (vout.empty() ? "invalid" : vout + " V") + " gain=" + (gain.empty() ? "invalid" : gain + " dB") +
         " phase=" + (phase.empty() ? "invalid" : phase + " deg");
}

// `k` counts from 0 and the line from 1, unlike the n of the records.
std::string responseProgressText(const ResponsePoint& p, uint64_t k, uint64_t count) {
  double gain = 0;
  return "point " + std::to_string(k + 1) + " of " + std::to_string(count) + ": " + number("%.6g", p.hz) +
         " Hz, gain " + (gainOf(p, &gain) ? number("%.2f", gain) + " dB" : orInvalid(std::string()));
}

bool minus3DbFrequency(const std::vector<ResponsePoint>& points, double* hz) {
  bool haveReference = false;
  double reference = 0, lastGain = 0, lastHz = 0;
  for (const ResponsePoint& p : points) {
    double gain = 0;
    // Points without a gain are passed over, so the crossing may be interpolated across a gap.
    if (!gainOf(p, &gain) || !(p.hz > 0)) continue;
    if (!haveReference) {
      haveReference = true;
      reference = lastGain = gain;
      lastHz = p.hz;
      continue;
    }
    const double level = reference - 3;
    // Takes the first crossing in sweep order. With 0 dB first, then -2 dB at 1 kHz and -4 dB at
    // 10 kHz, the level is -3, the share 0.5, and the result 10^3.5, about 3162 Hz. `lastGain` is
    // above `gain` here, so the division is not by zero.
    if (lastGain > level && gain <= level) {
      const double share = (lastGain - level) / (lastGain - gain);
      *hz = std::pow(10.0, std::log10(lastHz) + share * (std::log10(p.hz) - std::log10(lastHz)));
      return true;
    }
    lastGain = gain;
    lastHz = p.hz;
  }
  return false;
}
