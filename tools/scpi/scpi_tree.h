#pragma once
// Command tables and the header tree matcher. A table lists its headers,
// each row with the handlers that run it, so the matcher knows no command;
// an instrument answers an ordered list of tables.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_call.h"

// One header of a table, written as SYSTem:HELP:HEADers? lists it (the
// form of scpi-parser's patterns): its nodes from the root, each after a
// ":" (the first may go without), each with its forms ("FREQuency": FREQ or
// FREQUENCY; "CW|FIXed": either), "[...]" around a node that may be left
// out, "#" after one that takes a number (1 up to the table's `suffixes`):
// "[:SOURce#]:FREQuency[:CW|FIXed]". A form may hold characters that
// standard syntax refuses ("IDN-SGLT-PRI"): the table then owns that header,
// and a message may use it.
//
// A row of a function the device lacks (lackedScpiBranch) names its header
// and every header below it: refused as missing hardware, never listed, and
// never the path a next header carries on from.
struct ScpiRow {
  const char* header;
  ScpiHandler set;    // nullptr: the header takes no command form (-113)
  ScpiHandler query;  // nullptr: no query form (-113)
  bool lackedBranch = false;
};

constexpr ScpiRow lackedScpiBranch(const char* header) {
  return ScpiRow{header, refuseMissingHardware, refuseMissingHardware, true};
}

// A row's header read into its nodes; no header has more than this.
constexpr int kMostHeaderNodes = 8;
struct ScpiHeaderNode {
  std::string_view forms;
  bool optional;
  bool numbered;
};
// The nodes of `header`, or -1 when it is no header as written above.
int scpiHeaderNodes(const char* header, ScpiHeaderNode (&nodes)[kMostHeaderNodes]);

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
  int suffixes;  // the highest number a "#" node of its rows takes (from 1)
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
bool isScpiFormOf(std::string_view mnemonic, std::string_view forms);

// Every header the tables serve, one a line, as SYSTem:HELP:HEADers? lists
// them (SCPI-99): the header as its row writes it, "?/qonly/" after a query
// with no command form, "/nquery/" after a command with no query; common
// headers first. Lacked branches are not listed.
std::string scpiHeaderList(ScpiTables tables);
