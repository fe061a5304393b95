// The engine over several command tables: a throw-away table of one row
// beside the standard ones is matched, SCPI's header path runs through
// every table before any is tried from the root, and a table may own a
// header that standard syntax refuses while the rest keep their -102.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fakes/generator_on_fake_line.h"
#include "tests/unit/scpi_probe_tables.h"
#include "tools/dialects/generator.h"
#include "tools/dialects/served_dialects.h"
#include "tools/dialects/standard_scpi.h"
#include "tools/scpi/required_commands.h"
#include "tools/scpi/scpi_engine.h"

namespace {

// The served list with the throw-away tables after it: each is a file of its
// own and one line here, as a command set joins served_dialects.cpp.
const ScpiTable* const kTablesWithProbes[] = {
    &kStandardScpi,
    &kRequiredCommands,
    &kChannelLedTable,
    &kOwnedHeaderTable,
};
const ScpiTables kWithProbes = {kTablesWithProbes, sizeof kTablesWithProbes / sizeof kTablesWithProbes[0]};
// The standard ones alone, as the list is without the probes.
const ScpiTable* const kStandardTables[] = {
    &kStandardScpi,
    &kRequiredCommands,
};
const ScpiTables kWithoutProbes = {kStandardTables, sizeof kStandardTables / sizeof kStandardTables[0]};

using Frames = LineFrames;

class Dialects : public ::testing::Test {
 protected:
  void SetUp() override {
    probeCalls.clear();
    resetScpiClient(&client);
  }

  std::string run(const std::string& message, bool withProbes = true) {
    const ScpiEngine engine{withProbes ? kWithProbes : kWithoutProbes, generatorDevice(&instrument)};
    return line.run(engine, &client, message);
  }

  std::vector<int> errors() {
    std::vector<int> codes;
    while (client.errorCount > 0) codes.push_back(takeScpiError(&client));
    return codes;
  }

  GeneratorOnFakeLine line;
  Generator& instrument = line.generator;
  ScpiClient client;
};

using Calls = std::vector<std::string>;

TEST_F(Dialects, AThrowAwayTableIsMatchedBesideTheStandardOnes) {
  EXPECT_EQ(run("C2:OUTP?"), "C2:OUTP ON\n");
  EXPECT_EQ(run("OUTP ON;C1:OUTP OFF"), "");
  EXPECT_EQ(probeCalls, (Calls{"C2:OUTP?", "C1:OUTP OFF"}));
  EXPECT_EQ(line.frames(), (Frames{{1, 2147484}}));  // the standard OUTPut, channel 1
  EXPECT_TRUE(errors().empty());
  // Without the table its headers name nothing.
  run("C2:OUTP?", false);
  EXPECT_EQ(errors(), (std::vector<int>{-113}));
}

TEST_F(Dialects, TheHeaderPathIsTriedInEveryTableBeforeAnyFromTheRoot) {
  // OUTP after C2: stays on channel 2 of the table that knows C2, never the
  // standard OUTPut of channel 1 that the root would find first.
  run("C2:OUTP LOAD,50;OUTP ON");
  EXPECT_EQ(probeCalls, (Calls{"C2:OUTP LOAD,50", "C2:OUTP ON"}));
  EXPECT_TRUE(line.frames().empty());
  EXPECT_FALSE(instrument.channels[0].on);
  // A header that names nothing on the path is looked for from the root,
  // and a leading ":" starts there.
  run("C2:OUTP ON;FREQ 1500;:OUTP ON");
  EXPECT_EQ(probeCalls.size(), 3u);
  EXPECT_EQ(instrument.channels[0].freq, 1500.0);
  EXPECT_EQ(line.frames(), (Frames{{1, 3221225}}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(Dialects, ATableMayOwnAHeaderThatStandardSyntaxRefuses) {
  EXPECT_EQ(run("PRB-ID?;*OPC?"), "probe;1\n");
  EXPECT_EQ(run("prb-id?"), "probe\n");
  EXPECT_TRUE(errors().empty());
  // Any other "-" is the syntax error it always was, and the message with it
  // runs no part of itself; so is the owned header where no table owns it.
  for (const char* message : {"PRB-IDX?", "OUTP ON;FREQ-X 5", "OUTP ON;PRB-?", "*IDN-X?"}) {
    EXPECT_EQ(run(message), "") << message;
    EXPECT_EQ(errors(), (std::vector<int>{-102})) << message;
  }
  EXPECT_EQ(run("PRB-ID?", false), "");
  EXPECT_EQ(errors(), (std::vector<int>{-102}));
  EXPECT_TRUE(line.frames().empty());
  EXPECT_EQ(probeCalls, (Calls{"PRB-ID?", "PRB-ID?"}));
}

}  // namespace

namespace {

// A row's header is its one statement of what it matches: each served one
// reads, and the list of headers shows it as written.
TEST(HeaderPatterns, EveryServedHeaderReadsAndIsListedAsWritten) {
  const std::string list = scpiHeaderList(kServedDialects);
  for (std::size_t t = 0; t < kServedDialects.count; ++t) {
    const ScpiTable& table = *kServedDialects.tables[t];
    for (std::size_t r = 0; r < table.rowCount; ++r) {
      const ScpiRow& row = table.rows[r];
      ScpiHeaderNode nodes[kMostHeaderNodes];
      EXPECT_GT(scpiHeaderNodes(row.header, nodes), 0) << row.header;
      if (!row.lackedBranch) {
        EXPECT_NE(list.find(std::string(row.header)), std::string::npos) << row.header;
      }
    }
  }
}

TEST(HeaderPatterns, ReadNodesOptionalAndNumberedAndRefuseMalformedOnes) {
  ScpiHeaderNode nodes[kMostHeaderNodes];
  ASSERT_EQ(scpiHeaderNodes("[:SOURce#]:FREQuency[:CW|FIXed]", nodes), 3);
  EXPECT_EQ(nodes[0].forms, "SOURce");
  EXPECT_TRUE(nodes[0].optional && nodes[0].numbered);
  EXPECT_EQ(nodes[1].forms, "FREQuency");
  EXPECT_FALSE(nodes[1].optional || nodes[1].numbered);
  EXPECT_EQ(nodes[2].forms, "CW|FIXed");
  EXPECT_TRUE(nodes[2].optional && !nodes[2].numbered);
  EXPECT_EQ(scpiHeaderNodes("IDN-SGLT-PRI", nodes), 1);  // the first ":" may be left out
  for (const char* bad : {"", ":", "::FREQ", "[:SOUR", "[:SOUR#:FREQ", ":SOUR]", ":A:B:C:D:E:F:G:H:I", ":FREQ#X"})
    EXPECT_EQ(scpiHeaderNodes(bad, nodes), -1) << bad;
}

}  // namespace
