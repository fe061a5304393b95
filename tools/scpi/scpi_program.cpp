/*
 * Cuts a message into units with a single cursor that moves forward over the text. The characters
 * are checked first, then each unit is read as a header, an optional "?" and its parameters. Nodes
 * and parameters are views into the caller's text, which must stay alive and in place as long as
 * the units are used. One error discards the whole list.
 */
#include "tools/scpi/scpi_program.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isPrintable(char c) {
  // Tab is the one control character let through, because isBlank takes it as a separator.
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 0x20 && u < 0x7F) || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

class MessageReader {
 public:
  MessageReader(std::string_view text, ScpiHeaderOwner owner) : text_(text), owner_(owner) {}

  ScpiError read(std::vector<ScpiUnit>* units) {
    for (;;) {
      skipBlanks();
      if (atEnd()) return kScpiNoError;
      if (peek() == ';') {  // an empty unit: "A;;B", or a leading ";"
        ++at_;
        continue;
      }
      ScpiUnit unit{};
      const ScpiError error = readUnit(&unit);
      if (error != kScpiNoError) return error;
      units->push_back(std::move(unit));
      if (atEnd()) return kScpiNoError;
      // Without an error, readUnit stops only at the end or at a ";", so this skips exactly that
      // character.
      ++at_;  // the ";" readUnit stopped at
    }
  }

 private:
  bool atEnd() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(peek())) ++at_;
  }

  // A mnemonic: a letter, then letters, digits and "_" (a numeric suffix
  // stays part of it; matching splits it off), or a header the owner owns.
  bool readMnemonic(std::string_view* mnemonic) {
    const std::size_t start = at_;
    if (atEnd() || !isLetter(peek())) return false;
    while (!atEnd() && (isLetter(peek()) || isDigit(peek()) || peek() == '_')) ++at_;
    // The owner is asked only when the mnemonic stops at a character that cannot follow one. For
    // "IDN-SGLT-PRI" the cursor stands at 3, on the "-", and `end` reaches 12. If the owner
    // declines, the cursor stays on the "-" and readUnit reports the syntax error.
    if (owner_.owns != nullptr && !atEnd() && !endsMnemonic(peek())) {
      std::size_t end = at_;
      while (end < text_.size() && !endsMnemonic(text_[end])) ++end;
      if (owner_.owns(owner_.context, text_.substr(start, end - start))) at_ = end;
    }
    *mnemonic = text_.substr(start, at_ - start);
    return true;
  }

  // The caller must have skipped blanks and made sure that a character is left, since peek does
  // not check for the end.
  ScpiError readUnit(ScpiUnit* unit) {
    std::string_view mnemonic;
    if (peek() == '*') {
      ++at_;
      unit->common = true;
      if (!readMnemonic(&mnemonic)) return kScpiSyntaxError;
      unit->nodes.push_back(mnemonic);
    } else {
      if (peek() == ':') {
        unit->absolute = true;
        ++at_;
      }
      for (;;) {
        if (!readMnemonic(&mnemonic)) return kScpiSyntaxError;
        unit->nodes.push_back(mnemonic);
        if (atEnd() || peek() != ':') break;
        ++at_;
      }
    }
    // The "?" must touch the header: in "FREQ ?" it is read as a parameter and the unit is no
    // query.
    if (!atEnd() && peek() == '?') {
      unit->query = true;
      ++at_;
    }
    if (atEnd() || peek() == ';') return kScpiNoError;
    if (!isBlank(peek())) return peek() == ',' ? kScpiInvalidSeparator : kScpiSyntaxError;
    skipBlanks();
    // Blanks alone after a header are no parameter, so "*RST ;" passes scpiNoParams.
    if (atEnd() || peek() == ';') return kScpiNoError;
    return readParams(unit);
  }

  // Parameters up to the unit's ";" or the end. Quoted strings ('...' or
  // "...", a doubled quote standing for itself) may hold ";" and ",".
  ScpiError readParams(ScpiUnit* unit) {
    std::size_t start = at_;
    for (;;) {
      if (atEnd() || peek() == ';' || peek() == ',') {
        const std::string_view param = trimmed(text_.substr(start, at_ - start));
        if (param.empty()) return kScpiSyntaxError;  // "1,,2", "FREQ ,1", a trailing ","
        unit->params.push_back(param);
        if (atEnd() || peek() == ';') return kScpiNoError;
        ++at_;
        start = at_;
        continue;
      }
      const char c = peek();
      // A quote opens a string anywhere in a parameter, and the quotes stay in the view: "'a;b',2"
      // gives the parameters 'a;b' and 2.
      if (c == '"' || c == '\'') {
        ++at_;
        for (;;) {
          if (atEnd()) return kScpiSyntaxError;  // a string left open
          if (peek() == c) {
            ++at_;
            // In 'it''s' the second quote is followed by another, so both are skipped and the
            // string goes on to the last one.
            if (!atEnd() && peek() == c) {
              ++at_;
              continue;
            }
            break;
          }
          ++at_;
        }
        continue;
      }
      ++at_;
    }
  }

  static bool endsMnemonic(char c) { return isBlank(c) || c == ':' || c == '?' || c == ';' || c == ','; }

  std::string_view text_;
  ScpiHeaderOwner owner_;
  std::size_t at_ = 0;
};

}  // namespace

ScpiError parseScpiMessage(std::string_view message, std::vector<ScpiUnit>* units) {
  return parseScpiMessage(message, units, ScpiHeaderOwner{nullptr, nullptr});
}

ScpiError parseScpiMessage(std::string_view message, std::vector<ScpiUnit>* units, ScpiHeaderOwner owner) {
  units->clear();
  for (char c : message) {
    if (!isPrintable(c)) return kScpiInvalidCharacter;
  }
  const ScpiError error = MessageReader(message, owner).read(units);
  // Units read before the error are dropped too: in "*RST;FREQ ,1" the *RST is already in the
  // list, and it must not run.
  if (error != kScpiNoError) units->clear();
  return error;
}
