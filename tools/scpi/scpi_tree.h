#pragma once
// Command tables and the header tree matcher. A table lists its headers,
// each row with the handlers that run it, so the matcher knows no command;
// an instrument answers an ordered list of tables.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_call.h"

// One node of a header: its forms ("FREQuency": FREQ or FREQUENCY;
// "CW|FIXed": either), whether it may be left out, and the highest numeric
// suffix it takes (1 up to that; 0 for none). A form may hold characters
// that standard syntax refuses ("IDN-SGLT-PRI"): the table then owns that
// header, and a message may use it.
struct ScpiNode {
  const char* forms;
  bool optional;
  int suffixes;
};

// No row has more nodes than this.
constexpr int kMostRowNodes = 4;

struct ScpiRow {
  int count;
  ScpiNode nodes[kMostRowNodes];
  bool anyTail;       // deeper nodes after these still name the same thing
  bool refused;       // a header the device lacks: never the path a next header carries on from
  ScpiHandler set;    // nullptr: the header takes no command form (-113)
  ScpiHandler query;  // nullptr: no query form (-113)
};

// A common header ("*IDN?"): its name without "*".
struct ScpiCommonRow {
  const char* name;
  ScpiHandler set;
  ScpiHandler query;
};

struct ScpiTable {
  const ScpiRow* rows;
  std::size_t rowCount;
  const ScpiCommonRow* commons;
  std::size_t commonCount;
};

struct ScpiTables {
  const ScpiTable* const* tables;  // in the order they are tried
  std::size_t count;
};

struct ScpiMatch {
  const ScpiRow* row;
  std::size_t table;  // its place in the list
  int suffix;      // 1 when the numbered nodes carry none
  bool badSuffix;  // a number above what the node takes
};

// The first row, table by table, that names the header `tokens`.
bool matchScpiTree(ScpiTables tables, const std::vector<std::string_view>& tokens, ScpiMatch* match);

// The first common row of that name, or nullptr; `table` (when given) is
// set to its table's place in the list.
const ScpiCommonRow* findScpiCommon(ScpiTables tables, std::string_view name, std::size_t* table = nullptr);

// Whether a row or common row of the tables names `mnemonic` in a form
// that standard syntax refuses.
bool scpiTablesOwnHeader(ScpiTables tables, std::string_view mnemonic);

// Letters compared without regard to case.
bool sameScpiWord(std::string_view a, std::string_view b);

// Whether `mnemonic` is the short or the long form of one of `forms`.
bool isScpiFormOf(std::string_view mnemonic, const char* forms);

// Every header the tables serve, one a line, as SYSTem:HELP:HEADers? lists
// them (SCPI-99): the path from the root, optional nodes in brackets, "#"
// where a numbered node takes its number, "?/qonly/" after a query with no
// command form, "/nquery/" after a command with no query; common headers
// first. Refused rows (what the device lacks) are not listed.
std::string scpiHeaderList(ScpiTables tables);
