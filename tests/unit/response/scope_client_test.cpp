// The scope client's portable parts: the families' tables and *IDN?, the
// answers read as numbers or as "no valid measurement", the command texts
// filled in, family files, the forms of --scope, and answers as lines from
// the pieces a stream gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/scope/answer_line.h"
#include "tools/scope/family_file.h"
#include "tools/scope/scope_address.h"
#include "tools/scope/scope_family.h"
#include "tools/scope/scope_reading.h"

namespace {

// Checks the text handling between the tool and a scope, with no scope attached. A ScopeFamily,
// built in or parsed from a file, supplies the command templates that scopeCommand fills in and
// the markers that readScopeAnswer compares answers with. Addresses are parsed into a transport,
// host and port. For the line reader, givePiece stands in for a connection and hands out prepared
// pieces. family() dereferences the lookup at once, so it takes just the names of built-in
// families.
const ScopeFamily& family(const char* name) { return *findScopeFamily(builtInScopeFamilies(), name); }

// What counts is the first field of the answer, up to the comma. A maker's name in a later field
// does not make a match.
TEST(ScopeFamilies, EachIsFoundByTheMakerItsIdnNames) {
  const struct {
    const char* idn;
    const char* family;  // nullptr: none
  } cases[] = {
      {"RIGOL TECHNOLOGIES,DS1104Z,DS1ZA1234,00.04.04", "rigol"},
      {"RIGOL TECHNOLOGIES,DHO804,DHO8A0001,00.01.02", "rigol"},
      {"Siglent Technologies,SDS1202X-E,SDSMMEBC1R0000,8.2.6.1.37R9", "siglent"},
      {"SIGLENT,SDS2104X Plus,SDS2X0001,1.3.7R5", "siglent"},
      {"KEYSIGHT TECHNOLOGIES,DSO-X 1102G,CN0001,01.20", "keysight"},
      {"AGILENT TECHNOLOGIES,DSO-X 2002A,MY0001,02.50", "keysight"},
      {"ACME,RIGOLISH 1,0,0", nullptr},            // not the maker
      {"wavedesk,RIGOL TECHNOLOGIES,0,0", nullptr},  // a model field is not the maker
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const ScopeFamily* found = scopeFamilyForIdn(builtInScopeFamilies(), c.idn);
    if (c.family == nullptr) {
      EXPECT_EQ(found, nullptr) << c.idn;
    } else {
      // Stops the test here if nothing was found, since the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << c.idn;
      EXPECT_EQ(found->name, c.family) << c.idn;
    }
  }
  // Names given by a user are matched without regard to case.
  EXPECT_EQ(findScopeFamily(builtInScopeFamilies(), "KeySight")->name, "keysight");
  EXPECT_EQ(findScopeFamily(builtInScopeFamilies(), "tek"), nullptr);
  // The names come in the order of the table.
  EXPECT_EQ(scopeFamilyNames(builtInScopeFamilies()), "rigol, siglent, keysight");
}

// After the template come the channel for {ch}, the input and output channels, and the value. A
// template uses just the places it has, so the others are passed as 0 or left at some channel.
TEST(ScopeFamilies, CommandTextsAreFilledIn) {
  EXPECT_EQ(scopeCommand(family("rigol").vppQuery, 2, 1, 2, 0), ":MEASure:ITEM? VPP,CHANnel2");
  EXPECT_EQ(scopeCommand(family("rigol").phaseQuery, 0, 3, 4, 0), ":MEASure:ITEM? RPHase,CHANnel3,CHANnel4");
  EXPECT_EQ(scopeCommand(family("siglent").phaseQuery, 0, 1, 2, 0), "C1-C2:MEAD? PHA");
  EXPECT_EQ(scopeCommand(family("siglent").scaleSet, 2, 1, 2, 0.005), "C2:VDIV 0.005");
  // Numbers are written short, with a capital E: 2e-5 becomes 2E-05.
  EXPECT_EQ(scopeCommand(family("keysight").timebaseSet, 0, 1, 2, 2e-5), ":TIMebase:SCALe 2E-05");
  EXPECT_EQ(scopeCommand(family("keysight").vppQuery, 1, 1, 2, 0), ":MEASure:VPP? CHANnel1");
  // A value is written in full: a scale put back is the scale found.
  EXPECT_EQ(scopeCommand("{value}", 0, 0, 0, 0.0123456789), "0.0123456789");
}

// Three outcomes are kept apart: a number, the scope's own statement that it has no measurement,
// and text that is neither. The sweep makes a gap of the second and ends on the third.
TEST(ScopeAnswers, NumbersHeadersUnitsAndInvalidMarkers) {
  // The marker 9.9E37 is recognised in several spellings, so it is compared as a number. Headers
  // such as "C1:PAVA PKPK," and units such as V are taken off. nan and inf are refused although
  // C's number parsing would accept them. The asterisks are a marker for siglent and unreadable
  // for rigol.
  const struct {
    const char* family;
    const char* answer;
    ScopeAnswer kind;
    double value;
  } cases[] = {
      {"rigol", "1.234000e-01", ScopeAnswer::Number, 0.1234},
      {"rigol", "-4.51e+01\n", ScopeAnswer::Number, -45.1},
      {"rigol", "9.9E37", ScopeAnswer::Invalid, 0},
      {"rigol", "9.900000E+37", ScopeAnswer::Invalid, 0},
      {"keysight", "+9.90000E+37", ScopeAnswer::Invalid, 0},
      {"keysight", "+2.00E+00", ScopeAnswer::Number, 2},
      {"siglent", "C1:PAVA PKPK,1.23E+00V", ScopeAnswer::Number, 1.23},
      {"siglent", "C1:PAVA PKPK,****", ScopeAnswer::Invalid, 0},
      {"siglent", "C1-C2:MEAD PHA,-4.52E+01", ScopeAnswer::Number, -45.2},
      {"siglent", "C1:VDIV 5.00E-01V", ScopeAnswer::Number, 0.5},
      {"siglent", "TDIV 1.00E-03S", ScopeAnswer::Number, 0.001},
      {"siglent", "5.00E-01", ScopeAnswer::Number, 0.5},
      {"rigol", "", ScopeAnswer::Unreadable, 0},
      {"rigol", "garbage", ScopeAnswer::Unreadable, 0},
      {"rigol", "nan", ScopeAnswer::Unreadable, 0},
      {"rigol", "inf", ScopeAnswer::Unreadable, 0},
      {"rigol", "1.5,2.5x9", ScopeAnswer::Unreadable, 0},
      {"rigol", "****", ScopeAnswer::Unreadable, 0},  // not rigol's marker
  };
  for (const auto& c : cases) {
    // No row expects -1, so it shows whether a failed read wrote to the value.
    double value = -1;
    EXPECT_EQ(readScopeAnswer(c.answer, family(c.family), &value), c.kind) << c.family << " " << c.answer;
    if (c.kind == ScopeAnswer::Number) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.answer;
    } else {
      EXPECT_EQ(value, -1) << "untouched: " << c.answer;
    }
  }
}

// The idn and invalid keys may be repeated and each line adds one more. Comment lines, empty lines
// and a CR before the line end do no harm.
TEST(FamilyFile, AFileGivesAWholeFamily) {
  const std::string text =
      "# Acme DSO\n"
      "name = acme\n"
      "idn = ACME\n"
      "idn = ACME INSTRUMENTS\n"
      "vpp = MEAS:VPP? CH{ch}\r\n"
      "phase = MEAS:PHAS? CH{in},CH{out}\n"
      "phase_sign = 1\n"
      "\n"
      "scale = CH{ch}:SCAL?\n"
      "set_scale = CH{ch}:SCAL {value}\n"
      "timebase = TIM:SCAL?\n"
      "set_timebase = TIM:SCAL {value}\n"
      "invalid = 9.9E37\n"
      "invalid = ---\n"
      "divisions = 10 14\n"
      "update_ms = 250\n"
      "scales = 0.002 20\n";
  ScopeFamily f;
  std::string error;
  ASSERT_TRUE(parseFamilyFile(text, &f, &error)) << error;
  EXPECT_EQ(f.name, "acme");
  EXPECT_EQ(f.makers.size(), 2u);
  // This line ended in CR LF in the file; a CR kept here would be sent to the scope in the middle
  // of a command.
  EXPECT_EQ(f.vppQuery, "MEAS:VPP? CH{ch}");
  EXPECT_EQ(f.phaseSign, 1);
  // The vertical count comes first in "divisions = 10 14".
  EXPECT_EQ(f.verticalDivisions, 10);
  EXPECT_EQ(f.horizontalDivisions, 14);
  EXPECT_EQ(f.updateMillis, 250);
  EXPECT_EQ(f.leastScale, 0.002);
  EXPECT_EQ(f.mostScale, 20);
  double v = 0;
  // A marker that is no number is compared as text, while 9.9E+37 matches the file's 9.9E37 by
  // value.
  EXPECT_EQ(readScopeAnswer("---", f, &v), ScopeAnswer::Invalid);
  EXPECT_EQ(readScopeAnswer("9.9E+37", f, &v), ScopeAnswer::Invalid);
  std::vector<ScopeFamily> families{f};
  // This matches the second idn line, in another case.
  EXPECT_EQ(scopeFamilyForIdn(families, "Acme Instruments,X1,0,1")->name, "acme");
}

TEST(FamilyFile, FaultsAreNamedByLine) {
  const std::string base =
      "name = a\nidn = A\nvpp = V{ch}?\nphase = P?\nscale = S?\nset_scale = S {value}\ntimebase = T?\n"
      "set_timebase = T {value}\ninvalid = ****\n";
  ScopeFamily f;
  std::string error;
  // The base must parse by itself; otherwise a refusal below could come from it and not from the
  // added line.
  ASSERT_TRUE(parseFamilyFile(base, &f, &error)) << error;
  // The last two rows lack a required key. There is no line to blame, so those messages carry no
  // number.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {base + "colour = red\n", "line 10: unknown key 'colour'"},
      {base + "divisions = 8\n", "line 10: divisions takes two whole numbers"},
      {base + "divisions = 8.5 10\n", "line 10: divisions"},
      {base + "scales = 10 1\n", "line 10: scales"},
      {base + "phase_sign = 2\n", "line 10: phase_sign is 1 or -1"},
      {base + "update_ms = -5\n", "line 10: update_ms"},
      {base + "just words\n", "line 10: expected KEY = VALUE"},
      {base + "vpp =\n", "line 10: vpp has no value"},
      {base.substr(base.find("idn")), "no name line"},
      {"name = a\nidn = A\n", "no vpp line"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(parseFamilyFile(c.text, &f, &error)) << c.text;
    // Compares just the start of the message, so its wording may go on after the part given here.
    EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << error;
  }
}

// A port means a raw socket and a bare host means VXI-11, with port 0 for none given. The brackets
// of an IPv6 address keep its colons apart from the one before the port, and are dropped from the
// host. Ports run from 1 to 65535, so 0 and 65536 are refused.
TEST(ScopeAddresses, EachFormIsItsTransport) {
  const struct {
    const char* text;
    bool ok;
    ScopeTransport transport;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"192.168.1.50:5555", true, ScopeTransport::RawSocket, "192.168.1.50", 5555},
      {"scope.lab:5025", true, ScopeTransport::RawSocket, "scope.lab", 5025},
      {"[::1]:5025", true, ScopeTransport::RawSocket, "::1", 5025},
      {"192.168.1.50", true, ScopeTransport::Vxi11, "192.168.1.50", 0},
      {"vxi11://scope.lab", true, ScopeTransport::Vxi11, "scope.lab", 0},
      {"vxi11://scope.lab/", true, ScopeTransport::Vxi11, "scope.lab", 0},
      {"/dev/usbtmc0", true, ScopeTransport::Usbtmc, "", 0},
      {"USB0::0x1AB1::0x04CE::DS1ZA1234::INSTR", true, ScopeTransport::Visa, "", 0},
      {"TCPIP0::192.168.1.50::INSTR", true, ScopeTransport::Visa, "", 0},
      {"host:0", false, ScopeTransport::RawSocket, "", 0},
      {"host:65536", false, ScopeTransport::RawSocket, "", 0},
      {"host:", false, ScopeTransport::RawSocket, "", 0},
      {":5025", false, ScopeTransport::RawSocket, "", 0},
      {"", false, ScopeTransport::RawSocket, "", 0},
      {"vxi11://", false, ScopeTransport::RawSocket, "", 0},
      {"a b:5025", false, ScopeTransport::RawSocket, "", 0},
      {"[::1]5025", false, ScopeTransport::RawSocket, "", 0},
  };
  for (const auto& c : cases) {
    ScopeAddress a;
    std::string error;
    EXPECT_EQ(parseScopeAddress(c.text, &a, &error), c.ok) << c.text;
    if (!c.ok) {
      // Each refusal shows the expected form. The transport, host and port in these rows are
      // fillers and are not compared.
      EXPECT_NE(error.find("HOST:PORT"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(a.transport, c.transport) << c.text;
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    // The text stays exactly as typed, even where the host loses its prefix and closing slash.
    EXPECT_EQ(a.text, c.text);
  }
}

// What a socket or the USBTMC driver gives, piece by piece: bytes, or 0
// (nothing within the time-out) or -1 (failed) when `bytes` is empty.
struct Piece {
  // Used just when there are no bytes; otherwise the number of bytes is returned.
  int result;
  std::string bytes;
};

// Has the form of the read function that readAnswerLine calls, with the list of pieces as its
// session. An empty list answers 0, like a connection that stays quiet.
int givePiece(void* session, char* buffer, int size, std::string* reason) {
  auto* pieces = static_cast<std::vector<Piece>*>(session);
  if (pieces->empty()) return 0;
  // Copied before the erase, which would leave a reference to the first element dangling.
  const Piece piece = pieces->front();
  pieces->erase(pieces->begin());
  if (piece.bytes.empty()) {
    if (piece.result < 0) *reason = "the scope closed the connection";
    return piece.result;
  }
  // A piece must fit the reader's buffer, so the tests use at most 4096 bytes for one.
  EXPECT_LE(static_cast<int>(piece.bytes.size()), size);
  std::memcpy(buffer, piece.bytes.data(), piece.bytes.size());
  return static_cast<int>(piece.bytes.size());
}

TEST(AnswerLines, AreCutAtTheirLineEndWhateverThePieces) {
  // Filling the buffer matters for USBTMC: a shorter read ends the message, while a full one may
  // have more to come. So 4096 bytes and then "8" make one answer.
  const std::string full(4096, '7');  // a piece that fills the reader's buffer
  const struct {
    const char* what;
    bool shortReadEnds;  // the USBTMC driver: a short read is a whole message
    std::vector<Piece> pieces;
    std::vector<int> results;
    std::vector<std::string> answers;
  } cases[] = {
      {"a line split over pieces, CR LF, and the next one already in", false,
       {{1, "4.2E"}, {1, "0\r\nnext\n"}}, {1, 1}, {"4.2E0", "next"}},
      {"a stream's line without its end is no answer yet", false, {{1, "1.5"}, {0, ""}}, {0}, {""}},
      {"a short USBTMC read ends the answer, line end or not", true, {{1, "1.5"}, {1, "2.5\n"}}, {1, 1},
       {"1.5", "2.5"}},
      {"a full USBTMC read goes on", true, {{1, full}, {1, "8"}}, {1}, {full + "8"}},
      {"a failure", false, {{1, "1."}, {-1, ""}}, {-1}, {""}},
  };
  for (const auto& c : cases) {
    std::vector<Piece> pieces = c.pieces;
    // Lives across the calls of one case. The piece "0\r\nnext\n" completes 4.2E0 and leaves
    // "next" here, so the second call answers without reading again.
    std::string pending;
    for (std::size_t k = 0; k < c.results.size(); ++k) {
      std::string answer, reason;
      EXPECT_EQ(readAnswerLine(&pending, givePiece, &pieces, c.shortReadEnds, &answer, &reason), c.results[k])
          << c.what;
      // A result of 0 means the line is not complete yet, and then neither answer nor reason is
      // checked.
      if (c.results[k] == 1) {
        EXPECT_EQ(answer, c.answers[k]) << c.what;
      } else if (c.results[k] < 0) {
        EXPECT_EQ(reason, "the scope closed the connection") << c.what;
      }
    }
    // The pieces must be used up exactly when the expected answers have been given.
    EXPECT_TRUE(pieces.empty()) << c.what << ": read past its answers";
  }
}

// Sixteen pieces of 4096 bytes are 65536, just the limit and still allowed. The seventeenth goes
// past it, so 3 of the 20 stay unread.
TEST(AnswerLines, AnEndlessLineIsRefused) {
  std::vector<Piece> pieces(20, Piece{1, std::string(4096, 'x')});
  std::string pending, answer, reason;
  EXPECT_EQ(readAnswerLine(&pending, givePiece, &pieces, false, &answer, &reason), -1);
  EXPECT_EQ(reason, "an answer longer than 65536 bytes");
  EXPECT_EQ(pieces.size(), 3u) << "it stops once past the bound";
}

// Any number of CR and LF characters goes from the end, but a CR inside the text belongs to the
// answer and stays.
TEST(AnswerLines, AWholeMessageLosesOnlyItsLineEnds) {
  std::string answer = "1.5E3\r\n\n";
  dropLineEnds(&answer);
  EXPECT_EQ(answer, "1.5E3");
  answer = "a\rb\n";
  dropLineEnds(&answer);
  EXPECT_EQ(answer, "a\rb");
}

}  // namespace
