/*
 * Matches the words of a header against ordered command tables and lists the headers those tables
 * serve. matchScpiTree tries the rows in table order, and matchNodes walks a row's nodes
 * recursively, trying an optional node both present and left out. Common headers go through
 * findScpiCommon, where the first row of a name wins; scpiHeaderList uses the same lookup so that
 * its list agrees with what is run. The tables are only read, and results hold pointers into them,
 * so the tables must outlive a match.
 */
#include "tools/scpi/scpi_tree.h"

#include <string>

namespace {

// Changes ASCII letters only and does not depend on the locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The bar counts as standard here because it separates forms in a table entry and is not part of a
// word.
bool isStandardCharacter(char c) { return (upper(c) >= 'A' && upper(c) <= 'Z') || isDigit(c) || c == '_' || c == '|'; }

// The numeric suffix of a node: its value, or -1 when it has none; a suffix
// too long to be a channel number counts as one out of range.
int suffixOf(std::string_view token, std::string_view* letters) {
  // Scans back from the end, so digits inside a word stay with the letters: "A1B2" gives letters
  // "A1B" and suffix 2.
  std::size_t end = token.size();
  while (end > 0 && isDigit(token[end - 1])) --end;
  *letters = token.substr(0, end);
  if (end == token.size()) return -1;
  // At most three digits are converted, which keeps the sum below from overflowing; "CH1234" gives
  // 1000.
  if (token.size() - end > 3) return 1000;
  int value = 0;
  for (std::size_t i = end; i < token.size(); ++i) value = value * 10 + (token[i] - '0');
  return value;
}

// Matches the tokens from `at` on against the row's nodes from `node` on. For an optional node
// followed by a required one, a single token is tried on the first, then on the second with the
// first skipped.
bool matchNodes(const std::vector<std::string_view>& tokens, std::size_t at, const ScpiRow& row, int node,
                ScpiMatch* match) {
  // With the nodes used up, leftover tokens are accepted only for anyTail. The test on `at` keeps
  // a row whose nodes were all skipped from matching any header whatever.
  if (node == row.count) return at == tokens.size() || (row.anyTail && at > 0);
  const ScpiNode& n = row.nodes[node];
  if (at < tokens.size()) {
    std::string_view letters;
    const int suffix = suffixOf(tokens[at], &letters);
    const bool numbered = n.suffixes > 0;
    if ((suffix < 0 || numbered) && isScpiFormOf(letters, n.forms)) {
      // Saved because a suffix noted here must not survive if the rest of the row fails and the
      // node is skipped instead.
      const ScpiMatch before = *match;
      if (numbered && suffix >= 0) {
        if (suffix >= 1 && suffix <= n.suffixes) {
          match->suffix = suffix;
        } else {
          // A bad number, 0 included, still counts as a match, so the caller can tell a suffix out
          // of range from an unknown header. match->suffix is left as it was.
          match->badSuffix = true;
        }
      }
      if (matchNodes(tokens, at + 1, row, node + 1, match)) return true;
      *match = before;
    }
  }
  return n.optional && matchNodes(tokens, at, row, node + 1, match);
}

bool ownedForms(const char* forms) {
  for (const char* c = forms; *c != '\0'; ++c) {
    if (!isStandardCharacter(*c)) return true;
  }
  return false;
}

}  // namespace

bool sameScpiWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The short form is what remains of a form without its lower-case letters: "FREQuency" accepts
// "freq" and "frequency" but not "freque". Digits and punctuation stay in both.
bool isScpiFormOf(std::string_view mnemonic, const char* forms) {
  std::string_view all(forms);
  while (!all.empty()) {
    const std::size_t bar = all.find('|');
    const std::string_view form = all.substr(0, bar);
    std::string shortForm;
    for (char c : form) {
      if (upper(c) == c) shortForm += c;
    }
    if (sameScpiWord(mnemonic, form) || sameScpiWord(mnemonic, shortForm)) return true;
    if (bar == std::string_view::npos) break;
    all.remove_prefix(bar + 1);
  }
  return false;
}

bool matchScpiTree(ScpiTables tables, const std::vector<std::string_view>& tokens, ScpiMatch* match) {
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t r = 0; r < table.rowCount; ++r) {
      *match = ScpiMatch{&table.rows[r], t, 1, false};
      // The match starts afresh for each row, with suffix 1 as the default. After a false return
      // it may still point to the last row tried, so it means something only after true.
      if (matchNodes(tokens, 0, table.rows[r], 0, match)) return true;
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
      const ScpiRow& row = table.rows[r];
      for (int n = 0; n < row.count; ++n) {
        const ScpiNode& node = row.nodes[n];
        // A numbered node is compared without the trailing digits, any other node with the whole
        // word. The suffix's range is not checked here.
        if (ownedForms(node.forms) && isScpiFormOf(node.suffixes > 0 ? letters : mnemonic, node.forms)) return true;
      }
    }
    for (std::size_t c = 0; c < table.commonCount; ++c) {
      if (ownedForms(table.commons[c].name) && sameScpiWord(mnemonic, table.commons[c].name)) return true;
    }
  }
  return false;
}

namespace {

// Expects at least one handler; callers skip rows with neither, which would otherwise be marked as
// queries.
const char* formAnnotation(ScpiHandler set, ScpiHandler query) {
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
      // Checked after the lookup, so an earlier row without handlers also hides a later row of the
      // same name, just as it does when the header is looked up.
      if (common.set == nullptr && common.query == nullptr) continue;
      lines += std::string("*") + common.name + formAnnotation(common.set, common.query) + "\n";
    }
  }
  for (std::size_t t = 0; t < tables.count; ++t) {
    const ScpiTable& table = *tables.tables[t];
    for (std::size_t i = 0; i < table.rowCount; ++i) {
      const ScpiRow& row = table.rows[i];
      if (row.refused || (row.set == nullptr && row.query == nullptr)) continue;
      for (int n = 0; n < row.count; ++n) {
        const ScpiNode& node = row.nodes[n];
        // The brackets go around the colon too, since a left-out node takes its separator with it:
        // an optional node "CW" gives "[:CW]".
        const std::string text = std::string(":") + node.forms + (node.suffixes > 0 ? "#" : "");
        lines += node.optional ? "[" + text + "]" : text;
      }
      lines += std::string(formAnnotation(row.set, row.query)) + "\n";
    }
  }
  return lines;
}
