#include "tools/dialects/saved_setups.h"

#include <cmath>
#include <string>

#include "tools/common/whole_file.h"
#include "tools/dialects/generator.h"
#include "tools/dialects/setup_file.h"
#include "tools/dialects/sweep_runs.h"

namespace {

Generator* generatorOf(const ScpiCall* call) { return static_cast<Generator*>(call->device->context); }

// The slot a *SAV or *RCL names: a number that rounds to 0..9.
ScpiError readSlot(ScpiCall* call, int* slot) {
  const ScpiError error = scpiOneParam(*call->unit);
  if (error != kScpiNoError) return error;
  const ScpiNumber number = parseScpiNumber(call->unit->params[0], ScpiUnits::None);
  if (number.kind == ScpiNumberKind::Minimum || number.kind == ScpiNumberKind::Maximum ||
      number.kind == ScpiNumberKind::Default)
    return kScpiIllegalParameterValue;
  if (number.kind != ScpiNumberKind::Value) return scpiNumberError(number.kind);
  const double rounded = std::nearbyint(number.value);
  if (!(rounded >= 0 && rounded < kSetupSlots))
    return scpiErrorSaying(call, kScpiDataOutOfRange, "a set-up slot is 0 to " + std::to_string(kSetupSlots - 1));
  *slot = static_cast<int>(rounded);
  return kScpiNoError;
}

// The file's set-ups; a missing file holds none. -250 for one that cannot be
// read or is not what *SAV writes: it is then never written over.
ScpiError readSetups(ScpiCall* call, SavedSetups* setups) {
  const std::string& path = generatorOf(call)->setupsPath;
  if (path.empty()) return scpiErrorSaying(call, kScpiMassStorageError, "no folder to keep set-ups in");
  std::string text, reason;
  switch (readWholeFile(path, kMostSetupFileBytes, &text, &reason)) {
    case FileRead::Missing: *setups = SavedSetups{}; return kScpiNoError;
    case FileRead::Failed: return scpiErrorSaying(call, kScpiMassStorageError, "cannot read " + path + ": " + reason);
    case FileRead::Read: break;
  }
  if (!readSetupFileText(text, setups, &reason))
    return scpiErrorSaying(call, kScpiMassStorageError, path + " is not a set-up file, " + reason);
  return kScpiNoError;
}

ScpiError save(ScpiCall* call) {
  int slot = 0;
  ScpiError error = readSlot(call, &slot);
  SavedSetups setups;
  if (error == kScpiNoError) error = readSetups(call, &setups);
  if (error != kScpiNoError) return error;
  const Generator& generator = *generatorOf(call);
  setups.used[slot] = true;
  for (int c = 0; c < kGeneratorChannels; ++c) {
    const GeneratorChannel& channel = generator.channels[c];
    setups.channels[slot][c] = SavedChannel{generatorChannelSends(channel), channel.freq, channel.shape, channel.setup};
  }
  std::string reason;
  if (!writeWholeFile(generator.setupsPath, setupFileText(setups), &reason))
    return scpiErrorSaying(call, kScpiMassStorageError, "cannot write " + generator.setupsPath + ": " + reason);
  return kScpiNoError;
}

// Every value is checked before anything changes; then the runs stop, and
// each channel recalled on is sent its frequency.
ScpiError recall(ScpiCall* call) {
  int slot = 0;
  ScpiError error = readSlot(call, &slot);
  SavedSetups setups;
  if (error == kScpiNoError) error = readSetups(call, &setups);
  if (error != kScpiNoError) return error;
  if (!setups.used[slot])
    return scpiErrorSaying(call, kScpiDataOutOfRange, "no set-up is saved in slot " + std::to_string(slot));
  Generator& generator = *generatorOf(call);
  for (int c = 0; c < kGeneratorChannels; ++c) {
    const double hz = setups.channels[slot][c].freq;
    if (!generatorFrequencyInRange(generator, hz))
      return scpiErrorSaying(call, kScpiDataOutOfRange,
                             "channel " + std::to_string(c + 1) + "'s " + formatScpiDecimal(hz) +
                                 " Hz is out of range for these settings");
  }
  stopAllRuns(&generator, "*RCL");
  for (int c = 0; c < kGeneratorChannels; ++c) {
    const SavedChannel& saved = setups.channels[slot][c];
    GeneratorChannel& channel = generator.channels[c];
    channel.freq = saved.freq;
    channel.shape = saved.shape;
    channel.setup = saved.setup;
    if (!saved.on) {
      channel.on = false;  // the generator keeps its last frequency, as with OUTPut OFF
      channel.switchingOn = 0;
      continue;
    }
    switchGeneratorOn(&generator, c + 1);
  }
  return kScpiNoError;
}

ScpiError options(ScpiCall* call) {
  const ScpiError error = scpiNoParams(*call->unit);
  if (error == kScpiNoError) answerScpi(call, "0");
  return error;
}

constexpr ScpiCommonRow kCommons[] = {
    {"SAV", save, nullptr},
    {"RCL", recall, nullptr},
    {"OPT", nullptr, options},
};

}  // namespace

const ScpiTable kSavedSetups = {nullptr, 0, kCommons, sizeof kCommons / sizeof kCommons[0], 0};
