/*
 * Matches the mnemonics of a header against the patterns of table rows, and lists those patterns
 * as text. A row's pattern is read into nodes each time the row is looked at, and a recursive
 * matcher then walks mnemonics and nodes side by side. Tables and rows are tried in order and the
 * first fit wins, so an earlier row hides a later one that fits the same header. No state is kept
 * between calls; the nodes' forms point into the rows' header strings, which must outlive them.
 */
#include "tools/scpi/scpi_tree.h"

#include <string>

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// "|" is let in because ownedForms runs this over a whole list of forms, where it only parts the
// alternatives: "CW|FIXed" is plain standard syntax.
bool isStandardCharacter(char c) { return (upper(c) >= 'A' && upper(c) <= 'Z') || isDigit(c) || c == '_' || c == '|'; }

// The numeric suffix of a node: its value, or -1 when it has none; a suffix
// too long to be a channel number counts as one out of range.
int suffixOf(std::string_view token, std::string_view* letters) {
  std::size_t end = token.size();
  while (end > 0 && isDigit(token[end - 1])) --end;
  *letters = token.substr(0, end);
  // No suffix is kept apart from zero: "SOUR" gives -1, but "SOUR0" gives 0, which matchNodes
  // flags as a bad suffix.
  if (end == token.size()) return -1;
  // Bounding the digits keeps the sum below from overflowing. Leading zeros count, so "SOUR0001"
  // gives 1000 as well.
  if (token.size() - end > 3) return 1000;
  int value = 0;
  for (std::size_t i = end; i < token.size(); ++i) value = value * 10 + (token[i] - '0');
  return value;
}

// NUL is refused so that the scan for a form stops at the end of the header string.
bool isFormCharacter(char c) { return c != '\0' && c != ':' && c != '[' && c != ']' && c != '#'; }

struct RowNodes {
  ScpiHeaderNode nodes[kMostHeaderNodes];
  int count;
};

// Tries the token on the node first, and leaves an optional node out only when that fails. With
// "[:SOURce#]:FREQuency", the token "FREQ" does not fit SOURce, which is skipped, and then fits
// FREQuency; "SOUR2:FREQ" fills both nodes and sets the suffix to 2. Each call moves on one node,
// so the depth is bounded by the row's count.
bool matchNodes(const std::vector<std::string_view>& tokens, std::size_t at, const RowNodes& row, int node,
                int suffixes, bool anyTail, ScpiMatch* match) {
  // With `anyTail` the header may go on below the row's nodes. `at > 0` keeps a row whose optional
  // nodes were all left out from taking every header.
  if (node == row.count) return at == tokens.size() || (anyTail && at > 0);
  const ScpiHeaderNode& n = row.nodes[node];
  if (at < tokens.size()) {
    std::string_view letters;
    const int suffix = suffixOf(tokens[at], &letters);
    // A number on a node that takes none is no match: "FREQ2" does not fit FREQuency.
    if ((suffix < 0 || n.numbered) && isScpiFormOf(letters, n.forms)) {
      // This node and the deeper ones may write to `match` before the attempt fails, so it is
      // restored before the node is tried as left out.
      const ScpiMatch before = *match;
      if (n.numbered && suffix >= 0) {
        if (suffix >= 1 && suffix <= suffixes) {
          match->suffix = suffix;
        } else {
          // A number out of range still matches, so the caller can tell it from an unknown header;
          // the search ends at this row.
          match->badSuffix = true;
        }
      }
      if (matchNodes(tokens, at + 1, row, node + 1, suffixes, anyTail, match)) return true;
      *match = before;
    }
  }
  return n.optional && matchNodes(tokens, at, row, node + 1, suffixes, anyTail, match);
}

bool ownedForms(std::string_view forms) {
  for (char c : forms) {
    if (!isStandardCharacter(c)) return true;
  }
  return false;
}

RowNodes nodesOf(const ScpiRow& row) {
  RowNodes nodes{};
  nodes.count = scpiHeaderNodes(row.header, nodes.nodes);
  return nodes;  // a header that does not read (count -1) matches nothing
}

}  // namespace

// Each turn reads one node in the order "[", ":", forms, "#", "]". "[:SOURce#]:FREQuency" gives
// SOURce, optional and numbered, then FREQuency, neither.
int scpiHeaderNodes(const char* header, ScpiHeaderNode (&nodes)[kMostHeaderNodes]) {
  int count = 0;
  const char* at = header;
  while (*at != '\0') {
    const bool optional = *at == '[';
    if (optional) ++at;
    if (*at == ':') {
      ++at;
    } else if (at != header) {
      return -1;  // nodes are joined by ":"
    }
    const char* start = at;
    while (isFormCharacter(*at)) ++at;
    // Refuses an empty node, as in "A::B", and one node too many, before anything is written past
    // the array.
    if (at == start || count == kMostHeaderNodes) return -1;
    ScpiHeaderNode& node = nodes[count++];
    node.forms = std::string_view(start, static_cast<std::size_t>(at - start));
    node.optional = optional;
    node.numbered = *at == '#';
    if (node.numbered) ++at;
    // At the end of the string the increment steps past the NUL, but the return follows before
    // anything is read there.
    if (optional && *at++ != ']') return -1;
  }
  return count > 0 ? count : -1;
}

bool sameScpiWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

namespace {

// The short form is the long one's capitals (digits, "-" and "_" included).
bool isShortFormOf(std::string_view mnemonic, std::string_view form) {
  std::size_t m = 0;
  for (char c : form) {
    // For "FREQuency" only F, R, E and Q are compared, so "FREQU" is refused here, and by the long
    // form too.
    if (upper(c) != c) continue;
    if (m == mnemonic.size() || upper(mnemonic[m]) != c) return false;
    ++m;
  }
  return m == mnemonic.size();
}

}  // namespace

bool isScpiFormOf(std::string_view mnemonic, std::string_view forms) {
  while (!forms.empty()) {
    const std::size_t bar = forms.find('|');
    const std::string_view form = forms.substr(0, bar);
    if (sameScpiWord(mnemonic, form) || isShortFormOf(mnemonic, form)) return true;
    if (bar == std::string_view::npos) break;
    forms.remove_prefix(bar + 1);
  }
  return false;
}

// `match` is overwritten for each row tried, so it may be read only after a true result.
bool matchScpiTree(ScpiTables tables, const std::vector<std::string_view>& tokens, ScpiMatch* match) {
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t r = 0; r < table.rowCount; ++r) {
      const ScpiRow& row = table.rows[r];
      const RowNodes nodes = nodesOf(row);
      *match = ScpiMatch{&row, t, 1, false};
      // A count of -1 must not reach matchNodes, whose end test compares the node with the count
      // and would never be met.
      if (nodes.count > 0 && matchNodes(tokens, 0, nodes, 0, table.suffixes, row.lackedBranch, match)) return true;
    }
  }
  return false;
}

const ScpiCommonRow* findScpiCommon(ScpiTables tables, std::string_view name, std::size_t* found) {
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t c = 0; c < table.commonCount; ++c) {
      if (!sameScpiWord(name, table.commons[c].name)) continue;
      if (found != nullptr) *found = t;
      return &table.commons[c];
    }
  }
  return nullptr;
}

bool scpiTablesOwnHeader(ScpiTables tables, std::string_view mnemonic) {
  std::string_view letters;
  suffixOf(mnemonic, &letters);
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t r = 0; r < table.rowCount; ++r) {
      const RowNodes nodes = nodesOf(table.rows[r]);
      for (int n = 0; n < nodes.count; ++n) {
        const ScpiHeaderNode& node = nodes.nodes[n];
        // One form with a nonstandard character makes every alternative of its node count as
        // owned. The number is cut off only for nodes that take one.
        if (ownedForms(node.forms) && isScpiFormOf(node.numbered ? letters : mnemonic, node.forms)) return true;
      }
    }
    for (std::size_t c = 0; c < table.commonCount; ++c) {
      if (ownedForms(table.commons[c].name) && sameScpiWord(mnemonic, table.commons[c].name)) return true;
    }
  }
  return false;
}

namespace {

const char* formAnnotation(ScpiHandler set, ScpiHandler query) {
  // With both handlers null this would say "?/qonly/", so both callers pass over such rows first.
  if (set != nullptr && query != nullptr) return "";
  return set != nullptr ? "/nquery/" : "?/qonly/";
}

}  // namespace

std::string scpiHeaderList(ScpiTables tables) {
  std::string lines;
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t i = 0; i < table.commonCount; ++i) {
      const ScpiCommonRow& common = table.commons[i];
      // A name an earlier table has is served by that table's row.
      if (findScpiCommon(tables, common.name) != &common) continue;
      if (common.set == nullptr && common.query == nullptr) continue;
      lines += std::string("*") + common.name + formAnnotation(common.set, common.query) + "\n";
    }
  }
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t i = 0; i < table.rowCount; ++i) {
      const ScpiRow& row = table.rows[i];
      if (row.lackedBranch || (row.set == nullptr && row.query == nullptr)) continue;
      const RowNodes nodes = nodesOf(row);
      for (int n = 0; n < nodes.count; ++n) {
        const ScpiHeaderNode& node = nodes.nodes[n];
        // The ":" is written even where the row leaves it off its first node: "SYSTem:ERRor" is
        // listed as ":SYSTem:ERRor".
        const std::string text = ":" + std::string(node.forms) + (node.numbered ? "#" : "");
        lines += node.optional ? "[" + text + "]" : text;
      }
      lines += std::string(formAnnotation(row.set, row.query)) + "\n";
    }
  }
  return lines;
}
