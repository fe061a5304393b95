#include "tools/dialects/siglent_sdg.h"

#include <cmath>
#include <string>
#include <string_view>

#include "tools/dialects/generator.h"
#include "tools/dialects/sweep_runs.h"

namespace {

Generator* generatorOf(const ScpiCall* call) { return static_cast<Generator*>(call->device->context); }
GeneratorChannel& channelOf(const ScpiCall* call) { return generatorOf(call)->channels[call->suffix - 1]; }

std::string text(double value) { return formatScpiDecimal(value); }
std::string channelName(const ScpiCall* call) { return "C" + std::to_string(call->suffix); }

// WVTP's words for the board's shapes (1 sine, 2 triangle, 3 ramp, 4
// square); the SDG's triangle is a ramp, so RAMP names both.
struct WaveName {
  const char* word;
  int32_t shape;
};
constexpr WaveName kWaves[] = {{"SINE", 1}, {"RAMP", 3}, {"SQUARE", 4}};

// Shape 2 has no entry in kWaves because WVTP cannot select it, but the settings or the standard
// command set can. Any number outside 1 to 4 is answered as SINE.
const char* waveWord(int32_t shape) {
  for (const WaveName& wave : kWaves) {
    if (wave.shape == shape) return wave.word;
  }
  return shape == 2 ? "RAMP" : "SINE";
}

// A plain number (no unit); false for anything else.
bool plainNumber(std::string_view param, double* value) {
  const ScpiNumber number = parseScpiNumber(param, ScpiUnits::None);
  // A failed parse leaves *value untouched, and infinities are refused along with words and
  // numbers with a unit.
  if (number.kind != ScpiNumberKind::Value || !std::isfinite(number.value)) return false;
  *value = number.value;
  return true;
}

std::string loadText(double ohms) { return ohms == 0.0 ? "HZ" : text(ohms); }

// LOAD's value: 50 (or any number of ohms above 0) or HZ, high impedance.
bool loadValue(std::string_view param, double* ohms) {
  if (sameScpiWord(param, "HZ")) {
    *ohms = 0.0;
    return true;
  }
  // Zero is refused because a stored 0 stands for HZ. The number is written to *ohms before it is
  // compared, so a refused 0 or -50 has already replaced the caller's value; setOutput therefore
  // passes a local copy.
  return plainNumber(param, ohms) && *ohms > 0.0;
}

// What one C<n>:BSWV asks, read whole before any of it is done.
struct WaveAsk {
  bool frequency = false, shape = false, amplitude = false, offset = false, phase = false;
  double hz = 0.0;
  int32_t shapeNumber = 1;
  GeneratorLevels levels{};
};

ScpiError readWaveAsk(const ScpiUnit& unit, const GeneratorChannel& channel, WaveAsk* ask) {
  const auto& params = unit.params;
  if (params.empty()) return kScpiMissingParameter;
  if (params.size() % 2 != 0) return kScpiMissingParameter;  // a key without its value
  ask->levels = channel.levels;
  for (std::size_t i = 0; i < params.size(); i += 2) {
    const std::string_view key = params[i];
    const std::string_view value = params[i + 1];
    if (sameScpiWord(key, "FRQ")) {
      const ScpiNumber number = parseScpiNumber(value, ScpiUnits::Hertz);
      const bool keyword = number.kind == ScpiNumberKind::Minimum || number.kind == ScpiNumberKind::Maximum ||
                           number.kind == ScpiNumberKind::Default;
      if (keyword) return kScpiIllegalParameterValue;  // SCPI's keywords, not the SDG's
      if (number.kind != ScpiNumberKind::Value) return scpiNumberError(number.kind);
      ask->frequency = true;
      ask->hz = number.value;
    } else if (sameScpiWord(key, "WVTP")) {
      bool known = false;
      for (const WaveName& wave : kWaves) {
        if (sameScpiWord(value, wave.word)) {
          known = true;
          ask->shapeNumber = wave.shape;
        }
      }
      if (!known) return kScpiIllegalParameterValue;
      ask->shape = true;
    } else if (sameScpiWord(key, "AMP")) {
      if (!plainNumber(value, &ask->levels.amplitude)) return kScpiIllegalParameterValue;
      if (ask->levels.amplitude <= 0.0) return kScpiDataOutOfRange;
      ask->amplitude = true;
    } else if (sameScpiWord(key, "OFST")) {
      if (!plainNumber(value, &ask->levels.offset)) return kScpiIllegalParameterValue;
      ask->offset = true;
    } else if (sameScpiWord(key, "PHSE")) {
      if (!plainNumber(value, &ask->levels.phase)) return kScpiIllegalParameterValue;
      ask->phase = true;
    } else {
      return kScpiIllegalParameterValue;  // PERI, HLEV, DUTY, ...: nothing this board has
    }
  }
  return kScpiNoError;
}

// C<n>:BSWV: the frequency as SOURce<n>:FREQuency takes it, the shape as
// FUNCtion, the levels recorded; the user is told of a new amplitude or
// offset, since only the board's knob sets them.
ScpiError setBasicWave(ScpiCall* call) {
  Generator& generator = *generatorOf(call);
  GeneratorChannel& channel = channelOf(call);
  WaveAsk ask;
  const ScpiError error = readWaveAsk(*call->unit, channel, &ask);
  if (error != kScpiNoError) return error;
  if (ask.frequency && !generatorFrequencyInRange(generator, ask.hz)) {
    sayToUser(generator, channelName(call) + ": " + text(ask.hz) + " Hz asked for is out of range (0 to " +
                              text(highestGeneratorFrequency(generator)) + " Hz): nothing sent");
    return kScpiDataOutOfRange;  // nothing of the command done
  }
  if (ask.shape) channel.shape = ask.shapeNumber;
  const bool levelsChanged = (ask.amplitude || ask.offset) &&
                             (!channel.levels.named || ask.levels.amplitude != channel.levels.amplitude ||
                              ask.levels.offset != channel.levels.offset);
  ask.levels.named = channel.levels.named || ask.amplitude || ask.offset;
  channel.levels = ask.levels;
  if (levelsChanged) {
    sayToUser(generator, channelName(call) + ": amplitude " + text(channel.levels.amplitude) + " V, offset " +
                              text(channel.levels.offset) + " V asked for: set the board's knob to match");
  }
  if (!ask.frequency) return kScpiNoError;
  stopRun(&generator, call->suffix, "BSWV");
  channel.freq = ask.hz;
  if (!generatorChannelSends(channel)) return kScpiNoError;
  sendGeneratorFrequency(&generator, call->suffix, ask.hz);
  GeneratorSweepTally& sweep = channel.sweep;
  sweep.lowest = sweep.points == 0 || ask.hz < sweep.lowest ? ask.hz : sweep.lowest;
  sweep.highest = sweep.points == 0 || ask.hz > sweep.highest ? ask.hz : sweep.highest;
  ++sweep.points;
  return kScpiNoError;
}

ScpiError basicWaveQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  const Generator& generator = *generatorOf(call);
  const GeneratorChannel& channel = channelOf(call);
  answerScpi(call, channelName(call) + ":BSWV WVTP," + waveWord(channel.shape) + ",FRQ," +
                       text(generatorChannelFrequency(generator, call->suffix)) + "HZ,AMP," +
                       text(channel.levels.amplitude) + "V,OFST," + text(channel.levels.offset) + "V,PHSE," +
                       text(channel.levels.phase));
  return kScpiNoError;
}

// C<n>:OUTP [ON|OFF][,LOAD,<50|HZ>][,PLRT,NOR]: ON and OFF as OUTPut<n>,
// the load recorded; an inverted output is nothing this board has.
ScpiError setOutput(ScpiCall* call) {
  Generator& generator = *generatorOf(call);
  GeneratorChannel& channel = channelOf(call);
  const auto& params = call->unit->params;
  if (params.empty()) return kScpiMissingParameter;
  std::size_t at = 0;
  int state = -1;  // -1: left as it is
  if (sameScpiWord(params[0], "ON") || sameScpiWord(params[0], "OFF")) {
    state = sameScpiWord(params[0], "ON") ? 1 : 0;
    at = 1;
  }
  double load = channel.levels.load;
  for (; at < params.size(); at += 2) {
    const bool key = sameScpiWord(params[at], "LOAD") || sameScpiWord(params[at], "PLRT");
    if (!key) return kScpiIllegalParameterValue;
    if (at + 1 == params.size()) return kScpiMissingParameter;
    if (sameScpiWord(params[at], "LOAD")) {
      if (!loadValue(params[at + 1], &load)) return kScpiIllegalParameterValue;
    } else if (sameScpiWord(params[at], "PLRT")) {
      if (sameScpiWord(params[at + 1], "INVT")) return kScpiHardwareMissing;
      if (!sameScpiWord(params[at + 1], "NOR")) return kScpiIllegalParameterValue;
    }
  }
  if (state == 1 && !generatorFrequencyInRange(generator, channel.freq)) return kScpiSettingsConflict;
  channel.levels.load = load;
  if (state == 0) {
    stopRun(&generator, call->suffix, "OUTPut OFF");
    if (channel.on) {
      const GeneratorSweepTally& sweep = channel.sweep;
      sayToUser(generator, channelName(call) + " off" +
                                (sweep.points == 0 ? std::string()
                                                   : ": a sweep of " + std::to_string(sweep.points) + " points from " +
                                                         text(sweep.lowest) + " to " + text(sweep.highest) +
                                                         " Hz"));
    }
    channel.on = false;  // the generator keeps its last frequency
    channel.switchingOn = 0;
    return kScpiNoError;
  }
  if (state != 1) return kScpiNoError;
  stopRun(&generator, call->suffix, "OUTPut ON");
  const bool wasOn = generatorChannelSends(channel);
  channel.sweep = GeneratorSweepTally{};
  if (!wasOn) {
    sayToUser(generator, channelName(call) + " on at " + text(channel.freq) + " Hz (" + waveWord(channel.shape) +
                              ", amplitude " + text(channel.levels.amplitude) + " V, offset " +
                              text(channel.levels.offset) + " V, load " + loadText(channel.levels.load) + ")");
  }
  switchGeneratorOn(&generator, call->suffix);
  return kScpiNoError;
}

ScpiError outputQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  const GeneratorChannel& channel = channelOf(call);
  answerScpi(call, channelName(call) + ":OUTP " + (channel.on ? "ON" : "OFF") + ",LOAD," +
                       loadText(channel.levels.load) + ",PLRT,NOR");
  return kScpiNoError;
}

ScpiError identityQuery(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error != kScpiNoError) return error;
  const std::string& model = generatorOf(call)->lanModel;
  answerScpi(call, std::string("IDN-SGLT-PRI ") + (model.empty() ? kDefaultSdgModel : model.c_str()));
  return kScpiNoError;
}

constexpr ScpiRow kRows[] = {
    {":IDN-SGLT-PRI", nullptr, identityQuery},
    {":C#:BSWV|BASIC_WAVE", setBasicWave, basicWaveQuery},
    {":C#:OUTPut", setOutput, outputQuery},
    // The SDG's other waves and modes: refused as missing hardware.
    lackedScpiBranch(":C#:MoDulateWaVe|SWeepWaVe|BursTWaVe|ARbWaVe|SampleRATE|HARMonic|CoMBiNe|SYNC|INVerT"),
};

}  // namespace

const ScpiTable kSiglentSdg = {kRows, sizeof kRows / sizeof kRows[0], nullptr, 0, kGeneratorChannels};
