#include "tools/scpi/scpi_engine.h"

#include "tools/scpi/scpi_program.h"

namespace {

// No header of any table is deeper than this, whatever path it carries on from.
constexpr std::size_t kMostNodes = 8;

bool tablesOwn(const void* context, std::string_view mnemonic) {
  return scpiTablesOwnHeader(static_cast<const ScpiEngine*>(context)->tables, mnemonic);
}

uint32_t spokenBit(std::size_t table) { return table < 32 ? 1u << table : 0u; }

ScpiHandler handlerOf(ScpiHandler set, ScpiHandler query, const ScpiUnit& unit) { return unit.query ? query : set; }

// The handler of the unit's header, or the error that it names nothing;
// `path` (the header's nodes above its leaf) moves on as the header leaves it.
ScpiError findHandler(const ScpiEngine& engine, const ScpiUnit& unit, std::vector<std::string_view>* path,
                      int* suffix, ScpiHandler* handler, uint32_t* tablesSpoken) {
  if (unit.common) {
    std::size_t table = 0;
    const ScpiCommonRow* common = findScpiCommon(engine.tables, unit.nodes[0], &table);
    if (common != nullptr) {
      *handler = handlerOf(common->set, common->query, unit);
      *tablesSpoken |= spokenBit(table);
    }
    return *handler != nullptr ? kScpiNoError : kScpiUndefinedHeader;
  }
  if (unit.nodes.size() > kMostNodes) return kScpiUndefinedHeader;  // not worth a search
  // One that names nothing where the path stands is looked for from the root too.
  std::vector<std::string_view> tokens;
  if (!unit.absolute) tokens = *path;
  tokens.insert(tokens.end(), unit.nodes.begin(), unit.nodes.end());
  ScpiMatch match{};
  bool found = matchScpiTree(engine.tables, tokens, &match);
  if (!found && tokens.size() != unit.nodes.size()) {
    tokens = unit.nodes;
    found = matchScpiTree(engine.tables, tokens, &match);
  }
  if (!found) return kScpiUndefinedHeader;
  *tablesSpoken |= spokenBit(match.table);
  if (!match.row->lackedBranch) path->assign(tokens.begin(), tokens.end() - 1);
  if (match.badSuffix) return kScpiHeaderSuffixOutOfRange;
  *suffix = match.suffix;
  *handler = handlerOf(match.row->set, match.row->query, unit);
  return *handler != nullptr ? kScpiNoError : kScpiUndefinedHeader;
}

}  // namespace

namespace {

// Runs the units from run->next on; false when `hold` stops the message.
bool runUnits(const ScpiEngine& engine, ScpiMessageRun* run, ScpiHold hold, std::string* reply) {
  ScpiCall& call = run->call;
  while (run->next < run->units.size()) {
    const ScpiUnit& unit = run->units[run->next++];
    call.unit = &unit;
    call.suffix = 1;
    ScpiHandler handler = nullptr;
    ScpiError error = findHandler(engine, unit, &run->path, &call.suffix, &handler, &call.client->tablesSpoken);
    call.errorDetail.clear();
    if (error == kScpiNoError) error = handler(&call);
    if (error != kScpiNoError) {
      reportScpiError(call.client, error, call.errorDetail);
      // A command error ends the message; an execution error only its unit.
      if (-error < 200) break;
    }
    if (hold.now != nullptr && hold.now(hold.context, call.answers.size())) {
      if (!call.answers.empty()) call.answeredBefore = true;
      *reply += call.answers;
      call.answers.clear();
      return false;
    }
  }
  if (!call.answers.empty() || call.answeredBefore) {
    *reply += call.answers;
    *reply += '\n';
  }
  return true;
}

}  // namespace

bool startScpiMessage(const ScpiEngine& engine, ScpiClient* client, std::string_view message, bool answerWaiting,
                      ScpiHold hold, ScpiMessageRun* run, std::string* reply) {
  run->text.assign(message.data(), message.size());
  run->next = 0;
  run->path.clear();
  run->call = ScpiCall{};
  const ScpiError syntax = parseScpiMessage(run->text, &run->units, ScpiHeaderOwner{tablesOwn, &engine});
  if (syntax != kScpiNoError) {
    reportScpiError(client, syntax);
    return true;
  }
  return resumeScpiMessage(engine, client, run, answerWaiting, hold, reply);
}

bool resumeScpiMessage(const ScpiEngine& engine, ScpiClient* client, ScpiMessageRun* run, bool answerWaiting,
                       ScpiHold hold, std::string* reply) {
  run->call.client = client;
  run->call.device = &engine.device;
  run->call.tables = &engine.tables;
  run->call.answerWaiting = answerWaiting;
  if (engine.device.catchUp != nullptr) engine.device.catchUp(engine.device.context, client);
  return runUnits(engine, run, hold, reply);
}

void runScpiMessage(const ScpiEngine& engine, ScpiClient* client, std::string_view message, bool answerWaiting,
                    std::string* reply) {
  ScpiMessageRun run;
  startScpiMessage(engine, client, message, answerWaiting, ScpiHold{nullptr, nullptr}, &run, reply);
}
