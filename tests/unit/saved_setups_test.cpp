// *SAV and *RCL over a real file in a folder of the test's own: what a
// recall restores and sends, a restart, empty and unknown slots, a lost
// file, a full disk, a folder in the file's place, a file that is no set-up
// file; and the file's text itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/tuning_word.h"
#include "tests/unit/sweep_bench.h"
#include "tools/dialects/setup_file.h"
#include "tools/dialects/sweep_runs.h"

namespace {

namespace fs = std::filesystem;

// Read in binary, so two calls compare the file byte for byte, line ends included; a file that
// can't be opened reads as an empty string.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test works in a folder named after itself, so no two of them meet in one file. The bench is
// only told the path: no set-up file exists until a *SAV writes one or the test does.
class SaveRecall : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("wavedesk-setups-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that broke off before TearDown may have left its folder, and slots saved there would
    // fill ones a test expects to be empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / kSetupFileName;
    bench.generator.setupsPath = file.string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // A server started again on the same folder.
  std::unique_ptr<SweepBench> restarted() const {
    // Only the path is carried over, so whatever the second bench recalls must have come from the
    // file.
    auto again = std::make_unique<SweepBench>();
    again->generator.setupsPath = file.string();
    return again;
  }

  fs::path folder, file;
  SweepBench bench;
};

// One message that reads both channels' settings into one comparable line. The colons matter: in
// ":FREQ:MODE?;STAR?;STOP?" the last two carry on below FREQ, and the ":" before SWE leaves that
// path again.
const char kEverything[] =
    "OUTP2:STAT?;:FREQ?;SOUR2:FREQ?;:FUNC?;SOUR2:FUNC?;:FREQ:MODE?;STAR?;STOP?;:SWE:POIN?;SPAC?;TIME?;DIR?;"
    ":LIST:FREQ?;DWEL?;:TRIG:SOUR?;:SOUR2:FREQ:MODE?;STAR?;:SOUR2:LIST:FREQ?";

TEST_F(SaveRecall, ARecallRestoresWhatWasSavedAlsoAfterARestart) {
  // Without the ":" the second FREQ would carry on from SOUR2 and overwrite channel 2's 1500.
  bench.run("OUTP2 ON;SOUR2:FREQ 1500;:FREQ 12345.678;FUNC TRI;:SOUR2:FUNC RAMP");
  bench.run("FREQ:MODE LIST;STAR 20;STOP 20000;:SWE:POIN 31;SPAC LOG;TIME 3.1;DIR DOWN;:TRIG:SOUR BUS");
  bench.run("LIST:FREQ 100,0.5,1e6;DWEL 0.25,0.125,1;:SOUR2:FREQ:MODE SWE;CENT 5000;:SOUR2:LIST:FREQ 7");
  const std::string saved = bench.run(kEverything);
  bench.run("*SAV 3");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
  const std::unique_ptr<SweepBench> again = restarted();
  // The fresh bench must differ first; if its defaults equalled the saved state, the same
  // comparison after *RCL would prove nothing.
  EXPECT_NE(again->run(kEverything), saved);
  again->run("*RCL 3");
  EXPECT_EQ(again->errors(), std::vector<int>{});
  EXPECT_EQ(again->run(kEverything), saved);
  // Channel 2 was saved on: the recall sends its frequency; channel 1 stays off.
  ASSERT_EQ(again->asked.size(), 1u);
  EXPECT_EQ(again->asked[0].channel, 2);
  EXPECT_EQ(again->asked[0].word, again->wordOf(1500));
  EXPECT_EQ(again->run("OUTP1?;OUTP2?"), "0;1\n");
}

// Slot 0 holds channel 1 on and channel 2 off; the state is then turned round, with a sweep
// running on channel 2, so the recall has to switch both channels and end a run.
TEST_F(SaveRecall, ARecallSwitchesEachChannelAsSavedAndStopsTheRuns) {
  bench.run("OUTP1 ON;FREQ 700");
  bench.run("*SAV 0");
  bench.run("OUTP1 OFF;OUTP2 ON;SOUR2:FREQ:MODE SWE;:SOUR2:SWE:POIN 10;TIME 1;:INIT2");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
  // Far enough for two of the ten points and no third, which is the count the message checked
  // below gives.
  bench.runUntil(bench.clock + 150000);
  // Drops what the sweep has sent so far, so that the count below covers the recall alone.
  bench.asked.clear();
  bench.run("*RCL 0");
  // The clock goes on after the recall, so a sweep still running would show as more entries in
  // asked.
  bench.runUntil(bench.clock + 2000000);
  EXPECT_EQ(bench.run("OUTP1?;OUTP2?;:STAT:OPER:COND?"), "1;0;0\n");
  ASSERT_EQ(bench.asked.size(), 1u) << "the frequency of the one channel left on, and no step after";
  EXPECT_EQ(bench.asked[0].channel, 1);
  EXPECT_EQ(bench.asked[0].word, bench.wordOf(700));
  ASSERT_FALSE(bench.said.empty());
  EXPECT_NE(bench.said.back().find("channel 2: sweep of 10 points from 100 to 1000 Hz stopped after 2 points"),
            std::string::npos)
      << bench.said.back();
  EXPECT_NE(bench.said.back().find(": *RCL"), std::string::npos) << bench.said.back();
}

TEST_F(SaveRecall, SlotsOutsideZeroToNineAndEmptySlotsAreRefusedAndChangeNothing) {
  bench.run("*SAV 9;*SAV 2.4");
  EXPECT_EQ(bench.errors(), std::vector<int>{});
  const std::string file9 = contents(file);
  // Saved in no slot, so a refused *SAV that wrote anyway would change the file, and a refused
  // *RCL that restored something would change the answer to FREQ?.
  bench.run("FREQ 1234");
  for (const char* command : {"*SAV 10", "*SAV -1", "*RCL 10", "*RCL -0.6", "*RCL 5"}) {
    bench.run(command);
    EXPECT_EQ(bench.errors(), std::vector<int>{-222}) << command;
  }
  // Sent before the queue is read once, so the codes stand in the order of the commands: a keyword
  // not taken here, a word that is no number, no parameter at all.
  for (const char* command : {"*SAV MAX", "*RCL ONE", "*RCL"}) bench.run(command);
  EXPECT_EQ(bench.errors(), (std::vector<int>{-224, -141, -109}));
  EXPECT_EQ(contents(file), file9);
  EXPECT_EQ(bench.run("FREQ?"), bench.answerOf(1234) + "\n");
  bench.run("*RCL 5");
  EXPECT_EQ(bench.errorTexts(), std::vector<std::string>{"-222,\"Data out of range;no set-up is saved in slot 5\""});
}

TEST_F(SaveRecall, ALostFileHoldsNoSetUpsAndAMissingFolderIsAnError) {
  bench.run("*SAV 1");
  // A file that is gone counts as one with no slots used, hence -222 for the slot and not the -250
  // of a storage fault.
  fs::remove(file);
  bench.run("FREQ 1234;*RCL 1");
  EXPECT_EQ(bench.errors(), std::vector<int>{-222});
  EXPECT_EQ(bench.run("FREQ?"), bench.answerOf(1234) + "\n");
  fs::remove_all(folder);
  bench.run("*SAV 1");
  const std::vector<std::string> texts = bench.errorTexts();
  ASSERT_EQ(texts.size(), 1u);
  // rfind from position 0 tests for a prefix; the system's own reason follows it, and its wording
  // differs between platforms.
  EXPECT_EQ(texts[0].rfind("-250,\"Mass storage error;cannot write " + file.string() + ": ", 0), 0u) << texts[0];
  // With no path at all both commands are storage errors, unlike the recall from a lost file
  // above.
  bench.generator.setupsPath.clear();
  bench.run("*SAV 1;*RCL 1");
  EXPECT_EQ(bench.errors(), (std::vector<int>{-250, -250}));
}

TEST_F(SaveRecall, AFullDiskOrAFolderInTheFilesPlaceIsAnErrorAndTheFileStaysAsItWas) {
  bench.run("FREQ 111;*SAV 1");
  const std::string before = contents(file);
  // The live frequency now differs from slot 1's 111, so the last check can tell that the failed
  // recall restored nothing.
  bench.run("FREQ 222");
#ifndef _WIN32
  // The .part file on a device that is always full (ENOSPC at the flush).
  fs::create_symlink("/dev/full", file.string() + ".part");
  // The save writes under the .part name first, so a failure there never touches the file that
  // holds slot 1.
  bench.run("*SAV 2");
  std::vector<std::string> texts = bench.errorTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("No space left on device"), std::string::npos) << texts[0];
  EXPECT_EQ(contents(file), before);
  // symlink_status looks at the link itself and not at the device it points to.
  EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".part"))) << "no .part file is left";
#endif
  // A folder where the .part file goes.
  fs::create_directory(file.string() + ".part");
  bench.run("*SAV 2");
  EXPECT_EQ(bench.errors(), std::vector<int>{-250});
  EXPECT_EQ(contents(file), before);
  fs::remove(file.string() + ".part");
  // A folder in the file's own place: neither saved over nor read.
  fs::remove(file);
  fs::create_directory(file);
  // Something is there that cannot be read, so the recall gives -250 and not the -222 of a lost
  // file.
  bench.run("*SAV 2;*RCL 1");
  EXPECT_EQ(bench.errors(), (std::vector<int>{-250, -250}));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(bench.run("FREQ?"), bench.answerOf(222) + "\n");
}

TEST_F(SaveRecall, AFileThatIsNoSetUpFileIsNeverWrittenOver) {
  const std::string foreign = "Port = COM1\nBaudRate = 9600\n";
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // *SAV looks at it.
  std::ofstream(file, std::ios::binary) << foreign;
  bench.run("*SAV 0;*RCL 0");
  const std::vector<std::string> texts = bench.errorTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("is not a set-up file, line 1: neither a slot nor CHANNEL.KEY = VALUE"), std::string::npos)
      << texts[0];
  EXPECT_EQ(contents(file), foreign);
}

TEST_F(SaveRecall, ARecalledFrequencyTheSettingsNoLongerAllowChangesNothing) {
  // Within range at the default step, whose highest is just under 2 MHz, so the save itself is
  // accepted.
  bench.run("OUTP ON;FREQ 1500000;*SAV 4");
  const std::unique_ptr<SweepBench> again = restarted();
  again->generator.freqStep = computeFreqStep(2000000, 10, 32);  // a 2 MHz clock: the highest is now 200 kHz
  again->run("*RCL 4");
  const std::vector<std::string> texts = again->errorTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("channel 1's 1500000 Hz is out of range"), std::string::npos) << texts[0];
  // Channel 1 was saved on, so a recall that got as far as applying anything would have sent a
  // frame or answered 1 to OUTP?.
  EXPECT_TRUE(again->asked.empty());
  EXPECT_EQ(again->run("OUTP?;FREQ?"), "0;" + again->answerOf(1000) + "\n");
}

// ---- the file's text ----------------------------------------------------------

TEST(SetupFile, ItsTextReadsBackAsItWasAndAFaultNamesItsLine) {
  SavedSetups setups{};
  setups.used[0] = setups.used[7] = true;
  for (int slot : {0, 7}) {
    // 0.1 has no exact binary form, so it survives only if the text carries enough digits.
    for (SavedChannel& channel : setups.channels[slot]) channel = SavedChannel{true, 0.1, 3, defaultSweepSetup()};
  }
  setups.channels[7][1].setup.listFrequencies = {1, 2.5, 1e-300};
  setups.channels[7][1].setup.start = -400;
  const std::string text = setupFileText(setups);
  SavedSetups read{};
  std::string error;
  ASSERT_TRUE(readSetupFileText(text, &read, &error)) << error;
  // Comparing the two texts covers every value the text carries, in both slots.
  EXPECT_EQ(setupFileText(read), text);
  EXPECT_EQ(read.channels[7][1].setup.listFrequencies, setups.channels[7][1].setup.listFrequencies);
  EXPECT_FALSE(read.used[1]);

  struct Fault {
    std::string edit;  // replaces the slot 0 line "1.points = 10"
    std::string error;
  } faults[] = {
      {"1.points = 1", "line 9: a value 1.points does not take"},
      {"1.points = 10.5", "line 9: a value 1.points does not take"},
      {"1.colour = red", "line 9: unknown key 1.colour"},
      {"3.points = 10", "line 9: neither a slot nor CHANNEL.KEY = VALUE in one"},
      {"1.points = 10\n1.points = 10", "line 10: 1.points a second time"},
      {"[0]", "line 9: slot 0 a second time"},
      {"[10]", "line 9: no slot from 0 to 9"},
      {"", "slot 0 has no 1.points"},
  };
  for (const Fault& fault : faults) {
    std::string edited = text;
    // find stops at the first match, which is slot 0's, though slot 7 has the same line.
    const std::size_t at = edited.find("1.points = 10\n");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "1.points = 10" with its line end, so an empty edit takes the whole line
    // away and leaves no blank one.
    edited.replace(at, 14, fault.edit.empty() ? "" : fault.edit + "\n");
    EXPECT_FALSE(readSetupFileText(edited, &read, &error)) << fault.edit;
    EXPECT_EQ(error, fault.error) << fault.edit;
  }
  for (const char* bad : {"1.list.frequency = 1,,2", "1.list.dwell = 0", "1.frequency = -1", "1.time = 1e9"}) {
    std::string edited = text;
    const std::string key = std::string(bad).substr(0, std::string(bad).find(" ="));
    const std::size_t at = edited.find(key + " =");
    // Replaces up to the line end but not the line end itself, so the following lines stay as they
    // were.
    edited.replace(at, edited.find('\n', at) - at, bad);
    EXPECT_FALSE(readSetupFileText(edited, &read, &error)) << bad;
  }
}

}  // namespace
