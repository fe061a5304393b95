/*
 * Reads a JSON request to change a channel and turns it into one SCPI message. The fields are
 * gathered in a local struct that is handed over only when all have passed, so a refused request
 * leaves the caller's struct as it was. Flags in the struct say which parts were given, and the
 * message is built from them and the channel's present on state.
 */
#include "tools/web/channel_change.h"

#include <vector>

#include "tools/common/frequency_text.h"
#include "tools/dialects/frequency_check.h"
#include "tools/web/json_fields.h"

namespace {

// Indexed by shape - 1, like the SCPI names below, so both tables must keep the same order: shape
// 2 is "triangle" here and "TRI" there.
const char* const kWaveforms[] = {"sine", "triangle", "ramp", "square"};
// Their names as SCPI's SOURce:FUNCtion takes them.
const char* const kScpiShapes[] = {"SIN", "TRI", "RAMP", "SQU"};

bool kindIs(const JsonField& field, JsonKind kind, const char* expected, std::string* error) {
  if (field.kind == kind) return true;
  *error = "'" + field.key + "' must be " + expected + ", not " + jsonKindName(field.kind);
  return false;
}

bool readFrequency(const JsonField& field, int32_t accumLen, double freqStep, double* hz, std::string* error) {
  if (field.kind != JsonKind::String && field.kind != JsonKind::Number) {
    *error = "'frequency' must be a number of hertz or a text such as \"1.5 kHz\", not " +
             std::string(jsonKindName(field.kind));
    return false;
  }
  // A JSON number is checked through its text too, so 1500 and "1500" take the same path. The
  // range check runs only once hz has been filled.
  return frequencyArgument("frequency", field.text, hz, error) &&
         checkFrequencyInRange("frequency", *hz, accumLen, freqStep, error);
}

}  // namespace

// A shape outside 1 to 4 gives "sine" instead of an index outside the table.
const char* waveformName(int32_t shape) { return shape >= 1 && shape <= 4 ? kWaveforms[shape - 1] : "sine"; }

bool readChannelChange(const std::string& body, int32_t accumLen, double freqStep, ChannelChange* change,
                       std::string* error) {
  std::vector<JsonField> fields;
  if (!readJsonFields(body, &fields, error)) return false;
  ChannelChange c{};
  for (const JsonField& f : fields) {
    if (f.key == "frequency") {
      if (!readFrequency(f, accumLen, freqStep, &c.hz, error)) return false;
      c.setsFrequency = true;
    } else if (f.key == "on") {
      if (!kindIs(f, JsonKind::Bool, "true or false", error)) return false;
      c.setsOn = true;
      c.on = f.flag;
    } else if (f.key == "waveform") {
      if (!kindIs(f, JsonKind::String, "a string", error)) return false;
      for (int32_t shape = 1; shape <= 4; ++shape) {
        if (f.text == kWaveforms[shape - 1]) c.shape = shape;
      }
      // Shape 0 means that no name matched. The comparison is exact, so "Sine" is refused.
      if (c.shape == 0) {
        *error = "waveform '" + f.text + "' is none of sine, triangle, ramp and square";
        return false;
      }
      c.setsShape = true;
    } else {
      *error = "'" + f.key + "' is not a key here: give frequency, on or waveform";
      return false;
    }
  }
  *change = c;
  return true;
}

// Units go out in a fixed order: waveform, off, frequency, on. With a new frequency and on
// requested, a channel that is off gets FREQ and then OUTP ON, while one already on gets FREQ
// alone.
std::string channelChangeMessage(const ChannelChange& change, int channel, bool channelOn) {
  const std::string n = std::to_string(channel);
  std::vector<std::string> units;
  if (change.setsShape) units.push_back("SOUR" + n + ":FUNC " + kScpiShapes[change.shape - 1]);
  if (change.setsOn && !change.on) units.push_back("OUTP" + n + " OFF");
  if (change.setsFrequency) units.push_back("SOUR" + n + ":FREQ " + frequencyText(change.hz));
  // Switching on sends the frequency; one that is on and got a new one has sent it.
  if (change.setsOn && change.on && !(channelOn && change.setsFrequency)) units.push_back("OUTP" + n + " ON");
  // Added even when nothing is to change, so an empty request still makes a message that gets an
  // answer.
  units.push_back("*OPC?");
  std::string message;
  // Each header from the root (":"); a common command needs no colon.
  for (const std::string& unit : units) message += (message.empty() ? "" : unit[0] == '*' ? ";" : ";:") + unit;
  return message;
}
