#pragma once
// The set-ups *SAV saves and *RCL recalls, as the text of their file: up to
// ten numbered slots, each with both channels' output, frequency, waveform
// and sweep, list and trigger settings, one "CHANNEL.KEY = VALUE" a line.
// The server's own file, apart from the panel's wavedesk.ini.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/dialects/sweep_setup.h"

constexpr int kSetupSlots = 10;  // *SAV 0 to *SAV 9
constexpr const char kSetupFileName[] = "wavedesk-setups.txt";
// A file of ten full set-ups is well below this; a longer one is not read.
constexpr std::size_t kMostSetupFileBytes = 4 * 1024 * 1024;

struct SavedChannel {
  bool on;
  double freq;    // hertz
  int32_t shape;  // 1 to 4, as Form1 and Form2
  SweepSetup setup;
};

struct SavedSetups {
  bool used[kSetupSlots];
  SavedChannel channels[kSetupSlots][2];
};

// The file's text: a comment line, then each used slot as "[n]" and its
// keys; numbers as SCPI answers them (the shortest digits that read back
// the same).
std::string setupFileText(const SavedSetups& setups);

// Reads the text back; false, with the line and what is wrong with it in
// `error`, for anything but a whole, well-formed file (a key missing,
// repeated or unknown, a value outside its setting's bounds).
bool readSetupFileText(const std::string& text, SavedSetups* setups, std::string* error);
