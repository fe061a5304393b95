#pragma once
// The syntax of one SCPI program message (one line, without its LF): message
// units split at ";", each a header and its parameters. Nothing is executed
// here.
#include <string_view>
#include <vector>

#include "tools/scpi/scpi_status.h"

struct ScpiUnit {
  bool common;    // "*IDN?" and the like
  bool absolute;  // led by ":", so it starts at the root
  bool query;     // the header ends in "?"
  std::vector<std::string_view> nodes;   // "SOUR1", "FREQ"; a common header is one node, without "*"
  std::vector<std::string_view> params;  // each cut at its comma and trimmed of blanks
};

// Splits the message into units. A byte outside printable ASCII (NUL, a
// control character, anything of 0x80 and up, so any non-ASCII UTF-8) gives
// kScpiInvalidCharacter; a header or separator out of place gives
// kScpiSyntaxError or kScpiInvalidSeparator; then `units` is empty: a message
// with a syntax error runs no part of itself. Blank units are dropped.
ScpiError parseScpiMessage(std::string_view message, std::vector<ScpiUnit>* units);

// Who may own a header that standard syntax refuses: a mnemonic that goes on
// past its letters, digits and "_" ("IDN-SGLT-PRI") is read whole when
// owns(context, whole) says so; any other stays the syntax error it is.
struct ScpiHeaderOwner {
  bool (*owns)(const void* context, std::string_view mnemonic);
  const void* context;
};

ScpiError parseScpiMessage(std::string_view message, std::vector<ScpiUnit>* units, ScpiHeaderOwner owner);
