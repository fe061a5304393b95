#include "tools/dialects/setup_file.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_number.h"
#include "tools/scpi/scpi_tree.h"

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool number(std::string_view text, double* value) {
  const ScpiNumber read = parseScpiNumber(trimmed(text), ScpiUnits::None);
  if (read.kind != ScpiNumberKind::Value || !std::isfinite(read.value)) return false;
  *value = read.value;
  return true;
}

bool whole(std::string_view text, double lowest, double highest, double* value) {
  return number(text, value) && *value == std::nearbyint(*value) && *value >= lowest && *value <= highest;
}

bool seconds(std::string_view text, double* value) {
  return number(text, value) && *value > 0 && *value <= kLongestSweepSeconds;
}

bool hertz(std::string_view text, double* value) { return number(text, value) && *value >= 0; }

// One of two words: false for the first, true for the second.
bool either(std::string_view text, const char* no, const char* yes, bool* value) {
  if (!sameScpiWord(text, no) && !sameScpiWord(text, yes)) return false;
  *value = sameScpiWord(text, yes);
  return true;
}

std::string numberText(double value) { return formatScpiDecimal(value); }

std::string listText(const std::vector<double>& values) {
  std::string text;
  for (double value : values) text += (text.empty() ? "" : ",") + numberText(value);
  return text;
}

// A list of 1 to kMostListPoints values, each as `item` reads it.
bool list(std::string_view text, bool (*item)(std::string_view, double*), std::vector<double>* values) {
  std::vector<double> read;
  for (;;) {
    const std::size_t comma = text.find(',');
    double value = 0;
    if (read.size() == kMostListPoints || !item(text.substr(0, comma), &value)) return false;
    read.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  values->swap(read);
  return true;
}

const char* const kModeNames[] = {"FIX", "SWE", "LIST"};

struct Key {
  const char* name;
  std::string (*write)(const SavedChannel& c);
  bool (*read)(std::string_view value, SavedChannel* c);
};

const Key kKeys[] = {
    {"output", [](const SavedChannel& c) { return std::string(c.on ? "ON" : "OFF"); },
     [](std::string_view v, SavedChannel* c) { return either(v, "OFF", "ON", &c->on); }},
    {"frequency", [](const SavedChannel& c) { return numberText(c.freq); },
     [](std::string_view v, SavedChannel* c) { return hertz(v, &c->freq); }},
    {"form", [](const SavedChannel& c) { return std::to_string(c.shape); },
     [](std::string_view v, SavedChannel* c) {
       double shape = 0;
       if (!whole(v, 1, 4, &shape)) return false;
       c->shape = static_cast<int32_t>(shape);
       return true;
     }},
    {"mode", [](const SavedChannel& c) { return std::string(kModeNames[static_cast<int>(c.setup.mode)]); },
     [](std::string_view v, SavedChannel* c) {
       for (int mode = 0; mode < 3; ++mode) {
         if (!sameScpiWord(v, kModeNames[mode])) continue;
         c->setup.mode = static_cast<FrequencyMode>(mode);
         return true;
       }
       return false;
     }},
    {"start", [](const SavedChannel& c) { return numberText(c.setup.start); },
     [](std::string_view v, SavedChannel* c) { return number(v, &c->setup.start); }},
    {"stop", [](const SavedChannel& c) { return numberText(c.setup.stop); },
     [](std::string_view v, SavedChannel* c) { return number(v, &c->setup.stop); }},
    {"points", [](const SavedChannel& c) { return std::to_string(c.setup.points); },
     [](std::string_view v, SavedChannel* c) {
       double points = 0;
       if (!whole(v, kFewestSweepPoints, kMostSweepPoints, &points)) return false;
       c->setup.points = static_cast<uint32_t>(points);
       return true;
     }},
    {"spacing", [](const SavedChannel& c) { return std::string(c.setup.logarithmic ? "LOG" : "LIN"); },
     [](std::string_view v, SavedChannel* c) { return either(v, "LIN", "LOG", &c->setup.logarithmic); }},
    {"time", [](const SavedChannel& c) { return numberText(c.setup.time); },
     [](std::string_view v, SavedChannel* c) { return seconds(v, &c->setup.time); }},
    {"direction", [](const SavedChannel& c) { return std::string(c.setup.down ? "DOWN" : "UP"); },
     [](std::string_view v, SavedChannel* c) { return either(v, "UP", "DOWN", &c->setup.down); }},
    {"trigger", [](const SavedChannel& c) { return std::string(c.setup.trigger == TriggerSource::Bus ? "BUS" : "IMM"); },
     [](std::string_view v, SavedChannel* c) {
       bool bus = false;
       if (!either(v, "IMM", "BUS", &bus)) return false;
       c->setup.trigger = bus ? TriggerSource::Bus : TriggerSource::Immediate;
       return true;
     }},
    {"list.frequency", [](const SavedChannel& c) { return listText(c.setup.listFrequencies); },
     [](std::string_view v, SavedChannel* c) { return list(v, hertz, &c->setup.listFrequencies); }},
    {"list.dwell", [](const SavedChannel& c) { return listText(c.setup.listDwells); },
     [](std::string_view v, SavedChannel* c) { return list(v, seconds, &c->setup.listDwells); }},
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::string lineError(std::size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

std::string setupFileText(const SavedSetups& setups) {
  std::string text = "# wavedesk-send serve: the set-ups *SAV saves and *RCL recalls (rewritten whole by *SAV)\n";
  for (int slot = 0; slot < kSetupSlots; ++slot) {
    if (!setups.used[slot]) continue;
    text += "[" + std::to_string(slot) + "]\n";
    for (int channel = 1; channel <= 2; ++channel) {
      for (const Key& key : kKeys) {
        text += std::to_string(channel) + "." + key.name + " = " + key.write(setups.channels[slot][channel - 1]) + "\n";
      }
    }
  }
  return text;
}

bool readSetupFileText(const std::string& text, SavedSetups* setups, std::string* error) {
  SavedSetups read{};
  bool seen[kSetupSlots][2][kKeyCount] = {};
  int slot = -1;
  std::size_t lineNumber = 0;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      double number = -1;
      if (line.back() != ']' || !whole(line.substr(1, line.size() - 2), 0, kSetupSlots - 1, &number)) {
        *error = lineError(lineNumber, "no slot from 0 to " + std::to_string(kSetupSlots - 1));
        return false;
      }
      slot = static_cast<int>(number);
      if (read.used[slot]) {
        *error = lineError(lineNumber, "slot " + std::to_string(slot) + " a second time");
        return false;
      }
      read.used[slot] = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    const std::string_view name = trimmed(line.substr(0, equals));
    if (slot < 0 || equals == std::string_view::npos || name.size() < 3 || (name[0] != '1' && name[0] != '2') ||
        name[1] != '.') {
      *error = lineError(lineNumber, "neither a slot nor CHANNEL.KEY = VALUE in one");
      return false;
    }
    const int channel = name[0] - '0';
    int key = 0;
    while (key < kKeyCount && name.substr(2) != kKeys[key].name) ++key;
    if (key == kKeyCount) {
      *error = lineError(lineNumber, "unknown key " + std::string(name));
      return false;
    }
    if (seen[slot][channel - 1][key]) {
      *error = lineError(lineNumber, std::string(name) + " a second time");
      return false;
    }
    seen[slot][channel - 1][key] = true;
    if (!kKeys[key].read(trimmed(line.substr(equals + 1)), &read.channels[slot][channel - 1])) {
      *error = lineError(lineNumber, "a value " + std::string(name) + " does not take");
      return false;
    }
  }
  for (int s = 0; s < kSetupSlots; ++s) {
    for (int channel = 1; read.used[s] && channel <= 2; ++channel) {
      for (int key = 0; key < kKeyCount; ++key) {
        if (seen[s][channel - 1][key]) continue;
        *error = "slot " + std::to_string(s) + " has no " + std::to_string(channel) + "." + kKeys[key].name;
        return false;
      }
    }
  }
  *setups = read;
  return true;
}
