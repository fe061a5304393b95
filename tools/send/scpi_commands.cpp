#include "tools/send/scpi_commands.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "link/frequency_range.h"
#include "tools/send/scpi_number.h"
#include "tools/send/scpi_program.h"
#include "wavedesk_version.h"

namespace {

enum class Command {
  Idn, Rst, Cls, Opc, Wai, Esr, Ese, Sre, Stb, Tst,
  Frequency, Output, Function, ErrorNext, ErrorCount, Version, HelpHeaders,
  Unsupported,  // what the generator cannot do: amplitude, offset, sweeps, modulation
};

// One node of a command's header: its forms ("FREQuency": FREQ or
// FREQUENCY; "CW|FIXed": either), whether it may be left out, and whether it
// takes the channel's number.
struct Node {
  const char* forms;
  bool optional;
  bool channel;
};

struct TreeCommand {
  Command command;
  int count;
  Node nodes[3];
  bool anyTail;  // deeper nodes after these still name the same thing
};

constexpr Node kSource = {"SOURce", true, true};

// No header here has more nodes than this.
constexpr std::size_t kMostNodes = 8;

constexpr TreeCommand kTree[] = {
    {Command::Frequency, 3, {kSource, {"FREQuency", false, false}, {"CW|FIXed", true, false}}, false},
    {Command::Output, 2, {{"OUTPut", false, true}, {"STATe", true, false}}, false},
    {Command::Function, 3, {kSource, {"FUNCtion", false, false}, {"SHAPe", true, false}}, false},
    {Command::ErrorNext, 3, {{"SYSTem", false, false}, {"ERRor", false, false}, {"NEXT", true, false}}, false},
    {Command::ErrorCount, 3, {{"SYSTem", false, false}, {"ERRor", false, false}, {"COUNt", false, false}}, false},
    {Command::Version, 2, {{"SYSTem", false, false}, {"VERSion", false, false}}, false},
    {Command::HelpHeaders, 3, {{"SYSTem", false, false}, {"HELP", false, false}, {"HEADers", false, false}}, false},
    // Standard headers of a function generator that this one lacks: refused
    // as missing hardware, never taken as done.
    {Command::Unsupported, 2,
     {kSource, {"VOLTage|CURRent|POWer|AM|FM|PM|PWM|FSKey|BURSt|SWEep|LIST|PHASe|MARKer|APPLy", false, true}},
     true},
    {Command::Unsupported, 3,
     {kSource, {"FREQuency", false, false}, {"STARt|STOP|CENTer|SPAN|MODE|DEViation", false, false}}, true},
    {Command::Unsupported, 2,
     {{"OUTPut", false, true}, {"LOAD|IMPedance|POLarity|SYNC|TRIGger", false, true}}, true},
    {Command::Unsupported, 1, {{"TRIGger|INITiate|ABORt|APPLy", false, true}}, true},
};

struct CommonCommand {
  const char* name;
  Command command;
  bool query;
};

constexpr CommonCommand kCommon[] = {
    {"IDN", Command::Idn, true},  {"RST", Command::Rst, false}, {"CLS", Command::Cls, false},
    {"OPC", Command::Opc, false}, {"OPC", Command::Opc, true},  {"WAI", Command::Wai, false},
    {"ESR", Command::Esr, true},  {"ESE", Command::Ese, false}, {"ESE", Command::Ese, true},
    {"SRE", Command::Sre, false}, {"SRE", Command::Sre, true},  {"STB", Command::Stb, true},
    {"TST", Command::Tst, true},
};

// Headers of the tree that take no setting, only the query.
bool isQueryOnly(Command command) {
  return command == Command::ErrorNext || command == Command::ErrorCount || command == Command::Version ||
         command == Command::HelpHeaders;
}

// Every header served, one a line, as SYSTem:HELP:HEADers? lists them
// (SCPI-99): the path from the root, optional nodes in brackets, "#" where a
// channel number goes, "/qonly/" after a query with no setting, "/nquery/"
// after a setting with no query. What the generator lacks is not listed.
std::string servedHeaders() {
  std::string lines;
  constexpr std::size_t kCommonCount = sizeof kCommon / sizeof kCommon[0];
  for (std::size_t i = 0; i < kCommonCount; ++i) {
    const CommonCommand& common = kCommon[i];
    bool listed = false, setting = false, query = false;  // a setting and its query share one line
    for (std::size_t j = 0; j < kCommonCount; ++j) {
      if (std::string_view(kCommon[j].name) != common.name) continue;
      listed = listed || j < i;
      (kCommon[j].query ? query : setting) = true;
    }
    if (listed) continue;
    lines += std::string("*") + common.name + (setting ? (query ? "" : "/nquery/") : "?/qonly/") + "\n";
  }
  for (const TreeCommand& entry : kTree) {
    if (entry.command == Command::Unsupported) continue;
    std::string header;
    for (int i = 0; i < entry.count; ++i) {
      const Node& node = entry.nodes[i];
      const std::string text = std::string(":") + node.forms + (node.channel ? "#" : "");
      header += node.optional ? "[" + text + "]" : text;
    }
    lines += header + (isQueryOnly(entry.command) ? "?/qonly/" : "") + "\n";
  }
  return lines;
}

// IEEE 488.2's definite length arbitrary block: #, the count of the length's
// digits, the length, the bytes.
std::string definiteBlock(const std::string& data) {
  const std::string length = std::to_string(data.size());
  return "#" + std::to_string(length.size()) + length + data;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Whether the mnemonic (its letters; a numeric suffix is split off before)
// is the short or the long form of one of `forms`.
bool isFormOf(std::string_view mnemonic, const char* forms) {
  std::string_view all(forms);
  while (!all.empty()) {
    const std::size_t bar = all.find('|');
    const std::string_view form = all.substr(0, bar);
    std::string shortForm;
    for (char c : form) {
      if (upper(c) == c) shortForm += c;
    }
    if (sameWord(mnemonic, form) || sameWord(mnemonic, shortForm)) return true;
    if (bar == std::string_view::npos) break;
    all.remove_prefix(bar + 1);
  }
  return false;
}

struct Match {
  Command command;
  int channel;      // 1 or 2
  bool badSuffix;   // a channel number other than 1 and 2
};

// The numeric suffix of a node: its value, or -1 when it has none; a suffix
// too long to be a channel number counts as one out of range.
int suffixOf(std::string_view token, std::string_view* letters) {
  std::size_t end = token.size();
  while (end > 0 && isDigit(token[end - 1])) --end;
  *letters = token.substr(0, end);
  if (end == token.size()) return -1;
  if (token.size() - end > 3) return 1000;
  int value = 0;
  for (std::size_t i = end; i < token.size(); ++i) value = value * 10 + (token[i] - '0');
  return value;
}

bool matchNodes(const std::vector<std::string_view>& tokens, std::size_t at, const TreeCommand& entry, int node,
                Match* match) {
  if (node == entry.count) return at == tokens.size() || (entry.anyTail && at > 0);
  const Node& n = entry.nodes[node];
  if (at < tokens.size()) {
    std::string_view letters;
    const int suffix = suffixOf(tokens[at], &letters);
    if ((suffix < 0 || n.channel) && isFormOf(letters, n.forms)) {
      const Match before = *match;
      if (n.channel && suffix >= 0) {
        if (suffix == 1 || suffix == 2) {
          match->channel = suffix;
        } else {
          match->badSuffix = true;
        }
      }
      if (matchNodes(tokens, at + 1, entry, node + 1, match)) return true;
      *match = before;
    }
  }
  return n.optional && matchNodes(tokens, at, entry, node + 1, match);
}

bool matchTree(const std::vector<std::string_view>& tokens, Match* match) {
  for (const TreeCommand& entry : kTree) {
    *match = Match{entry.command, 1, false};
    if (matchNodes(tokens, 0, entry, 0, match)) return true;
  }
  return false;
}

// The text of a frequency: the shortest digits that read back as the same
// binary64, never in exponent form.
std::string formatHertz(double hz) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, hz, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(text, result.ptr);
}

const char* const kShapeNames[] = {"SIN", "TRI", "RAMP", "SQU"};
const char* const kShapeForms[] = {"SINusoid", "TRIangle", "RAMP", "SQUare"};

class Runner {
 public:
  Runner(ScpiInstrument* instrument, ScpiClient* client, bool answerWaiting, std::string* reply)
      : instrument_(instrument), client_(client), answerWaiting_(answerWaiting), reply_(reply) {}

  void run(std::string_view message) {
    std::vector<ScpiUnit> units;
    const ScpiError syntax = parseScpiMessage(message, &units);
    if (syntax != kScpiNoError) {
      reportScpiError(client_, syntax);
      return;
    }
    std::vector<std::string_view> path;  // the header's nodes above its leaf
    for (const ScpiUnit& unit : units) {
      Match match{};
      ScpiError error = kScpiNoError;
      if (unit.common) {
        error = findCommon(unit, &match);
      } else if (unit.nodes.size() > kMostNodes) {
        error = kScpiUndefinedHeader;  // deeper than any header here; not worth a search
      } else {
        // A header carries on from where the one before it in the message
        // stood, unless it starts with ":"; one that names nothing there is
        // looked for from the root too.
        std::vector<std::string_view> tokens;
        if (!unit.absolute) tokens = path;
        tokens.insert(tokens.end(), unit.nodes.begin(), unit.nodes.end());
        bool found = matchTree(tokens, &match);
        if (!found && tokens.size() != unit.nodes.size()) {
          tokens = unit.nodes;
          found = matchTree(tokens, &match);
        }
        if (!found) {
          error = kScpiUndefinedHeader;
        } else {
          if (match.command != Command::Unsupported) path.assign(tokens.begin(), tokens.end() - 1);
          if (match.badSuffix) error = kScpiHeaderSuffixOutOfRange;
        }
      }
      if (error == kScpiNoError) error = execute(match, unit);
      if (error == kScpiNoError) continue;
      reportScpiError(client_, error);
      // A command error ends the message; an execution error only its unit.
      if (-error < 200) break;
    }
    if (!answers_.empty()) {
      *reply_ += answers_;
      *reply_ += '\n';
    }
  }

 private:
  ScpiError findCommon(const ScpiUnit& unit, Match* match) const {
    for (const CommonCommand& common : kCommon) {
      if (sameWord(unit.nodes[0], common.name) && unit.query == common.query) {
        *match = Match{common.command, 1, false};
        return kScpiNoError;
      }
    }
    return kScpiUndefinedHeader;
  }

  void answer(const std::string& text) {
    if (!answers_.empty()) answers_ += ';';
    answers_ += text;
  }

  static ScpiError noParams(const ScpiUnit& unit) {
    return unit.params.empty() ? kScpiNoError : kScpiParameterNotAllowed;
  }

  static ScpiError oneParam(const ScpiUnit& unit) {
    if (unit.params.empty()) return kScpiMissingParameter;
    return unit.params.size() == 1 ? kScpiNoError : kScpiParameterNotAllowed;
  }

  static ScpiError numberError(ScpiNumberKind kind) {
    switch (kind) {
      case ScpiNumberKind::NotANumber: return kScpiInvalidCharacterData;
      case ScpiNumberKind::BadSuffix: return kScpiInvalidSuffix;
      default: return kScpiInvalidCharacterInNumber;
    }
  }

  // A register value for *ESE and *SRE: a number that rounds to 0..255.
  ScpiError registerParam(const ScpiUnit& unit, uint8_t* value) const {
    ScpiError error = oneParam(unit);
    if (error != kScpiNoError) return error;
    const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::None);
    if (number.kind != ScpiNumberKind::Value) {
      if (number.kind == ScpiNumberKind::Minimum || number.kind == ScpiNumberKind::Maximum ||
          number.kind == ScpiNumberKind::Default)
        return kScpiIllegalParameterValue;
      return numberError(number.kind);
    }
    const double rounded = std::nearbyint(number.value);
    if (!(rounded >= 0.0 && rounded <= 255.0)) return kScpiDataOutOfRange;
    *value = static_cast<uint8_t>(rounded);
    return kScpiNoError;
  }

  bool usableStep() const { return isUsableFreqStep(instrument_->FreqStep); }
  double highest() const { return usableStep() ? highestFrequency(instrument_->AccumLen, instrument_->FreqStep) : 0.0; }
  bool inRange(double hz) const {
    return usableStep() && isFrequencyInRange(hz, instrument_->AccumLen, instrument_->FreqStep);
  }
  int64_t wordOf(double hz) const { return computeTuningWordHz(hz, instrument_->FreqStep); }
  double outputOf(double hz) const {
    if (!usableStep()) return 0.0;
    return static_cast<double>(wordOf(hz)) * instrument_->FreqStep;
  }

  ScpiError send(int channel, double hz) {
    if (!instrument_->sendFrame(instrument_->context, channel, wordOf(hz))) return kScpiHardwareError;
    return kScpiNoError;
  }

  ScpiError frequency(const Match& match, const ScpiUnit& unit) {
    ScpiChannel& channel = instrument_->channels[match.channel - 1];
    const double reset = static_cast<double>(instrument_->resetFreq[match.channel - 1]);
    if (unit.query) {
      if (unit.params.size() > 1) return kScpiParameterNotAllowed;
      if (unit.params.empty()) {
        answer(formatHertz(outputOf(channel.freq)));
        return kScpiNoError;
      }
      const ScpiNumber bound = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
      switch (bound.kind) {
        case ScpiNumberKind::Minimum: answer(formatHertz(0.0)); return kScpiNoError;
        case ScpiNumberKind::Maximum: answer(formatHertz(highest())); return kScpiNoError;
        case ScpiNumberKind::Default: answer(formatHertz(outputOf(reset))); return kScpiNoError;
        case ScpiNumberKind::Value: return kScpiIllegalParameterValue;
        default: return numberError(bound.kind);
      }
    }
    ScpiError error = oneParam(unit);
    if (error != kScpiNoError) return error;
    const ScpiNumber number = parseScpiNumber(unit.params[0], ScpiUnits::Hertz);
    double hz = 0.0;
    switch (number.kind) {
      case ScpiNumberKind::Value: hz = number.value; break;
      case ScpiNumberKind::Minimum: hz = 0.0; break;
      case ScpiNumberKind::Maximum: hz = highest(); break;
      case ScpiNumberKind::Default: hz = reset; break;
      default: return numberError(number.kind);
    }
    if (!inRange(hz)) return kScpiDataOutOfRange;  // nothing stored, nothing sent
    channel.freq = hz;
    return channel.on ? send(match.channel, hz) : kScpiNoError;
  }

  ScpiError output(const Match& match, const ScpiUnit& unit) {
    ScpiChannel& channel = instrument_->channels[match.channel - 1];
    if (unit.query) {
      ScpiError error = noParams(unit);
      if (error == kScpiNoError) answer(channel.on ? "1" : "0");
      return error;
    }
    ScpiError error = oneParam(unit);
    if (error != kScpiNoError) return error;
    const std::string_view param = unit.params[0];
    bool on = false;
    if (sameWord(param, "ON")) {
      on = true;
    } else if (sameWord(param, "OFF")) {
      on = false;
    } else {
      const ScpiNumber number = parseScpiNumber(param, ScpiUnits::None);
      if (number.kind == ScpiNumberKind::NotANumber) return kScpiIllegalParameterValue;
      if (number.kind != ScpiNumberKind::Value) return numberError(number.kind);
      on = std::nearbyint(number.value) != 0.0;  // a boolean as a number: nonzero is ON
    }
    if (!on) {
      channel.on = false;  // the generator keeps its last frequency
      return kScpiNoError;
    }
    // A frequency from the settings that no word carries stays off.
    if (!inRange(channel.freq)) return kScpiSettingsConflict;
    channel.on = true;
    return send(match.channel, channel.freq);
  }

  ScpiError function(const Match& match, const ScpiUnit& unit) {
    ScpiChannel& channel = instrument_->channels[match.channel - 1];
    if (unit.query) {
      ScpiError error = noParams(unit);
      if (error == kScpiNoError) answer(kShapeNames[(channel.shape >= 1 && channel.shape <= 4 ? channel.shape : 1) - 1]);
      return error;
    }
    ScpiError error = oneParam(unit);
    if (error != kScpiNoError) return error;
    for (int shape = 1; shape <= 4; ++shape) {
      if (isFormOf(unit.params[0], kShapeForms[shape - 1])) {
        channel.shape = shape;
        return kScpiNoError;
      }
    }
    return kScpiIllegalParameterValue;
  }

  ScpiError execute(const Match& match, const ScpiUnit& unit) {
    if (isQueryOnly(match.command) && !unit.query) return kScpiUndefinedHeader;
    switch (match.command) {
      case Command::Frequency: return frequency(match, unit);
      case Command::Output: return output(match, unit);
      case Command::Function: return function(match, unit);
      case Command::Unsupported: return kScpiHardwareMissing;
      default: break;
    }
    ScpiError error = kScpiNoError;
    uint8_t value = 0;
    switch (match.command) {
      case Command::Ese:
      case Command::Sre:
        if (unit.query) break;
        error = registerParam(unit, &value);
        if (error == kScpiNoError) (match.command == Command::Ese ? client_->ese : client_->sre) = value;
        return error;
      default: break;
    }
    error = noParams(unit);
    if (error != kScpiNoError) return error;
    switch (match.command) {
      case Command::Idn: answer(scpiIdentity()); break;
      case Command::Rst: resetScpiInstrument(instrument_); break;
      case Command::Cls:
        while (client_->errorCount > 0) takeScpiError(client_);
        client_->esr = 0;
        break;
      case Command::Opc:
        // Every frame asked for has left the driver by now: each is written
        // and drained before the next command runs.
        if (unit.query) {
          answer("1");
        } else {
          client_->esr |= kEsrOperationComplete;
        }
        break;
      case Command::Wai: break;
      case Command::Esr:
        answer(std::to_string(client_->esr));
        client_->esr = 0;
        break;
      case Command::Ese: answer(std::to_string(client_->ese)); break;
      case Command::Sre: answer(std::to_string(client_->sre)); break;
      case Command::Stb: answer(std::to_string(scpiStatusByte(*client_, answerWaiting_ || !answers_.empty()))); break;
      case Command::Tst: answer(instrument_->portAnswers(instrument_->context) ? "0" : "1"); break;
      case Command::ErrorNext: answer(formatScpiError(takeScpiError(client_))); break;
      case Command::ErrorCount: answer(std::to_string(client_->errorCount)); break;
      case Command::Version: answer("1999.0"); break;
      case Command::HelpHeaders: answer(definiteBlock(servedHeaders())); break;
      default: break;
    }
    return kScpiNoError;
  }

  ScpiInstrument* instrument_;
  ScpiClient* client_;
  bool answerWaiting_;
  std::string* reply_;
  std::string answers_;
};

}  // namespace

void resetScpiInstrument(ScpiInstrument* instrument) {
  for (int i = 0; i < 2; ++i) {
    ScpiChannel& channel = instrument->channels[i];
    channel.on = false;
    channel.freq = static_cast<double>(instrument->resetFreq[i]);
    const int32_t shape = instrument->resetShape[i];
    channel.shape = shape >= 1 && shape <= 4 ? shape : 1;
  }
}

std::string scpiIdentity() { return std::string("wavedesk,wavedesk-send,0,") + WAVEDESK_VERSION_TEXT; }

void runScpiMessage(ScpiInstrument* instrument, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply) {
  Runner(instrument, client, answerWaiting, reply).run(message);
}
