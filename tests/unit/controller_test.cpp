// The whole controller, from start-up to the end of the run, driven through
// the fake window system, serial port and file: what the user does in, the
// bytes on the line, the settings file and the controls' looks out.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/app_state.h"
#include "settings/settings_store.h"
#include "tests/fakes/fake_platform.h"
#include "ui/control_ids.h"
#include "ui/texts.h"

namespace {

constexpr Rgb kYellow{255, 255, 51};
// The frequency field's text colour while its channel is on; kYellow is the one while it is off.
constexpr Rgb kGreen{68, 255, 34};

// The order in which a first start's file lists its keys. defaultFileWith walks this array because
// a std::map would hand them out sorted, BaudRate first.
const char* const kKeyOrder[] = {"Port", "BaudRate", "GenFreq", "CurFreq1", "CurFreq2",
                                 "Cycle", "Form1", "Form2", "AccumLen"};

// The nine lines of a first start, with some values changed.
std::string defaultFileWith(const std::map<std::string, std::string>& changed = {}) {
  const std::map<std::string, std::string> defaults = {
      {"Port", "COM1"}, {"BaudRate", "9600"}, {"GenFreq", "20000000"}, {"CurFreq1", "1000"}, {"CurFreq2", "2000"},
      {"Cycle", "10"},  {"Form1", "1"},       {"Form2", "1"},          {"AccumLen", "32"}};
  std::string text;
  for (const char* key : kKeyOrder) {
    // A key in `changed` that is not in kKeyOrder is ignored without a message, so a misspelt one
    // leaves the default in the expected text.
    auto it = changed.find(key);
    text += std::string(key) + " = " + (it != changed.end() ? it->second : defaults.at(key)) + "\r\n";
  }
  return text;
}

// The fake platform, the settings store and appState are all global, so nothing separates two runs
// except SetUp. Tests that run the program several times call it themselves between runs, and must
// do so before givenFile or any fake.* setting, which it would otherwise reset.
class PanelTest : public testing::Test {
 protected:
  // The flush comes first so that whatever it still does to the platform falls on the old fakes,
  // not on those of the new test.
  void SetUp() override {
    flushSettings();  // close whatever an earlier test left open
    resetFakePlatform();
    resetAppState();
  }

  void givenFile(const std::string& content) { fake.files["wavedesk.ini"].content = content; }

  // Runs the program to its end with the user's actions; gives the exit code.
  int run(std::initializer_list<FakeUserAction> script) {
    fake.script.assign(script.begin(), script.end());
    // runProgram leaves by throwing ProgramExit, so the exit code is taken from the exception. A
    // plain return is reported as a failure, and the -1 cannot pass for the 0 the tests expect.
    try {
      runProgram();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "runProgram returned";
    return -1;
  }

  // The bytes on the line, as frames of five hex bytes.
  static std::vector<std::string> frames() {
    std::vector<std::string> out;
    const auto& b = fake.bytesWritten;
    // Bytes are cut into fives from the start of the run. A frame that was not sent whole shows up
    // as a shorter last string, and an extra byte shifts every later frame, so both fail a
    // comparison.
    for (std::size_t i = 0; i < b.size(); i += 5) {
      std::string frame;
      for (std::size_t j = i; j < i + 5 && j < b.size(); ++j) {
        // Exactly enough for a blank, two hex digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, j == i ? "%02X" : " %02X", b[j]);
        frame += hex;
      }
      out.push_back(frame);
    }
    return out;
  }

  static std::string file() { return fake.files["wavedesk.ini"].content; }
  static const FakeControl& control(int32_t id) { return fake.controls[id]; }
  static std::vector<int> formStates(int channel) {
    // Adding k to the first id relies on the four toggles of a channel having consecutive ids, as
    // in 5 to 8 and 14 to 17 in the start-up test. The result holds 1 for a toggle that is down.
    const int first = channel == 1 ? Form1Button1 : Form2Button1;
    std::vector<int> states;
    for (int k = 0; k < 4; ++k) states.push_back(control(first + k).state);
    return states;
  }
};

using Frames = std::vector<std::string>;

TEST_F(PanelTest, StartUpRunsInOrderAndShowsStoredValues) {
  // The stored numbers keep their low 32 bits as a signed value: 4294967296 shows as 0 and
  // 2147483648 as -2147483648. Form1 is absent, so its default of 1 puts toggle 5 down; Form2 = 3
  // puts down the third of its four, 16.
  givenFile("CurFreq1 = 4294967296\r\nCurFreq2 = 2147483648\r\nForm2 = 3\r\n");
  EXPECT_EQ(run({}), 0);

  std::vector<std::string> steps;
  for (const auto& c : fake.calls) {
    // rfind with position 0 is a prefix test. File reads and the port's settings queries are left
    // out, so their number and detail can change without failing the order checked here.
    if (c.rfind("fileReadAll", 0) == 0 || c.rfind("portSet", 0) == 0 || c.rfind("portGet", 0) == 0) continue;
    steps.push_back(c);
  }
  // The list is compared whole: a step added, dropped or moved fails. The settings file is opened
  // before the port, since it names the port, and on the way out the port is closed before the
  // file and the window.
  const std::vector<std::string> expected = {
      "initGuiToolkit", "createFonts", "loadPictures",
      "fileOpenExisting wavedesk.ini ReadWriteShareRead",
      "portOpen \\\\.\\COM1", "portClearDtr",
      "buildMainWindow",
      "setFieldText 0 0", "setFieldText 12 -2147483648",
      "setToggleState 5 1", "setToggleState 6 0", "setToggleState 7 0", "setToggleState 8 0",
      "setToggleState 14 0", "setToggleState 15 0", "setToggleState 16 1", "setToggleState 17 0",
      "setSessionEndReaction", "waitForEvent",
      "portClose", "fileClose", "releaseMainWindow", "releasePictures", "releaseFonts", "exitProcess 0"};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(fake.bytesWritten.empty());
  // Most keys are absent from this file, and using their defaults must not by itself cause a
  // write.
  EXPECT_EQ(fake.files["wavedesk.ini"].writeCount, 0) << "an existing file is not rewritten without actions";
}

TEST_F(PanelTest, FirstStartWritesTheDefaultsAtTheEnd) {
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(file(), defaultFileWith());
  // A count made independently of defaultFileWith: 58 characters of keys, 30 of values, and five
  // for each of the nine lines (" = " and CR LF).
  EXPECT_EQ(file().size(), 133u);
  EXPECT_EQ(control(FreqEdit1).text, "1000");
  EXPECT_EQ(control(FreqEdit2).text, "2000");
  EXPECT_EQ(formStates(1), (std::vector<int>{1, 0, 0, 0}));
}

// The step is compared exactly. That works because the division by 2^AccumLen only shifts the
// exponent: 20000000 / 10 / 2^32 is 2000000 / 2^32, which a double holds without rounding.
TEST_F(PanelTest, FreqStepComesFromTheSettingsJustReadAndIsThereBeforeThePortOpens) {
  const char kOtherGenerator[] = "GenFreq = 50000000\r\nCycle = 4\r\nAccumLen = 24\r\n";
  struct Case {
    const char* file;  // nullptr: first start, the defaults just written
    bool portFails;    // the run ends at the port: the step must exist already
    double step;
  } const cases[] = {
      {nullptr, false, 0.0004656612873077392578125},
      {nullptr, true, 0.0004656612873077392578125},
      {kOtherGenerator, false, 0.7450580596923828125},  // 50000000 / 4 / 2^24, exact
      {kOtherGenerator, true, 0.7450580596923828125},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.file != nullptr) givenFile(c.file);
    // With the port failing, the run stops there, so a step computed any later would be missing
    // from appState. The cases without a failure show that nothing after the opening changes it.
    fake.portOpenFails = c.portFails;
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(appState.FreqStep, c.step) << (c.file ? c.file : "first start") << ", port fails " << c.portFails;
  }
}

TEST_F(PanelTest, WindowThatCannotOpenEndsTheProgramQuietly) {
  fake.windowFails = true;
  // The click is scripted but must stay unused, as the run ends before the first wait. The exit
  // code is 0 and there is no message, unlike the failures of the file and the port.
  EXPECT_EQ(run({clickOn(OnButton1)}), 0);
  EXPECT_TRUE(callsStartingWith("waitForEvent").empty());
  EXPECT_TRUE(fake.errorBoxes.empty());
  EXPECT_EQ(file(), defaultFileWith()) << "the new file still gets its defaults";
}

TEST_F(PanelTest, SettingsFileThatCannotBeCreatedEndsBeforeThePort) {
  // A directory under the file's name makes both opening and creating it fail. The run then ends
  // with one message and before any step that needs the settings.
  fake.files["wavedesk.ini"].isDirectory = true;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(fake.errorBoxes, std::vector<std::string>{TEXT_CANNOT_CREATE_SETTINGS});
  EXPECT_TRUE(callsStartingWith("portOpen").empty());
  EXPECT_TRUE(callsStartingWith("buildMainWindow").empty());
}

TEST_F(PanelTest, PortErrorNamesThePortAsOpened) {
  // The longest name that is still opened; one character more is the first that is refused, so the
  // last two cases test both sides of the limit.
  const std::string longest(kPortNameMaxLength, 'P');
  struct Case {
    std::string file;
    std::string message;
    std::vector<std::string> opened;
  } const cases[] = {
      {"Port = COM10\r\n", TEXT_NO_ACCESS_TO "COM10", {"portOpen \\\\.\\COM10"}},
      {"Port = COM12 \r\n", TEXT_NO_ACCESS_TO "COM12", {"portOpen \\\\.\\COM12"}},
      {"Port = COM7 \r\n", TEXT_NO_ACCESS_TO "COM7", {"portOpen \\\\.\\COM7"}},
      {"Port =\r\n", TEXT_NO_ACCESS_TO, {"portOpen \\\\.\\"}},  // nothing after the blank
      {"Port = " + longest + "\r\n", TEXT_NO_ACCESS_TO + longest, {"portOpen \\\\.\\" + longest}},
      // One character more: nothing is opened, and the box shows the name cut short.
      {"Port = " + longest + "7\r\n", TEXT_NO_ACCESS_TO + longest + TEXT_ELLIPSIS, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    givenFile(c.file);
    fake.portOpenFails = true;
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(fake.errorBoxes, std::vector<std::string>{c.message}) << c.file;
    // For the name that is too long the expected list is empty: the error comes without any
    // attempt to open.
    EXPECT_EQ(callsStartingWith("portOpen"), c.opened) << c.file;
    EXPECT_TRUE(callsStartingWith("buildMainWindow").empty());
    EXPECT_EQ(file(), c.file) << "nothing was written";
  }
}

// The counterpart of the test above for a first start: there an existing file stayed as it was,
// here the new file must be filled with the defaults even though the run ends early.
TEST_F(PanelTest, PortThatCannotOpenStillWritesTheNewFile) {
  fake.portOpenFails = true;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(fake.errorBoxes, std::vector<std::string>{TEXT_NO_ACCESS_TO "COM1"});
  EXPECT_TRUE(callsStartingWith("buildMainWindow").empty());
  EXPECT_EQ(file(), defaultFileWith());
}

// What the user does, what reaches the line, and the file at the end.
struct Session {
  // Also the test's name through the generator at the end of the suite, so it has to be unique and
  // made of characters that GoogleTest accepts in a name, with no blanks.
  const char* name;
  // Because empty means that no file is given, a session cannot start from a file that exists but
  // is empty; the tests that need one call givenFile("").
  std::string initialFile;  // empty: first start
  std::vector<FakeUserAction> script;
  Frames frames;
  std::string finalFile;
};

// Takes only the parameter from WithParamInterface. TestWithParam would bring in testing::Test a
// second time, next to the one PanelTest already has.
class PanelSessionTest : public PanelTest, public testing::WithParamInterface<Session> {};

TEST_P(PanelSessionTest, SendsAndRecords) {
  const Session& s = GetParam();
  if (!s.initialFile.empty()) givenFile(s.initialFile);
  // The script is filled in by hand because run() takes an initializer_list, which cannot be made
  // from a vector.
  fake.script.assign(s.script.begin(), s.script.end());
  try {
    runProgram();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(frames(), s.frames);
  EXPECT_EQ(file(), s.finalFile);
}

// With the default settings a word is Freq * 2^32 / 2000000, rounded: 1500 gives 3221225.472, so
// 0x003126E9, and 7 gives 15032.38, so 0x3AB8. In TiesGoToEven the step is 33554432 / 2^24 = 2, so
// 3, 5 and 7 give 1.5, 2.5 and 3.5, which round to 2, 2 and 4. The final files also fix where keys
// go: one already present is changed in its place, a missing one is added at the end, the
// frequency before the waveform, and comments and blank lines stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Actions, PanelSessionTest,
    testing::Values(
        Session{"SwitchOnSendsTheFieldThenSetSendsTheNewValue",
                "",
                {clickOn(OnButton1), typeInto(FreqEdit1, "1500"), clickOn(SetButton1)},
                {"03 9C C4 20 00", "03 E9 26 31 00"},
                defaultFileWith({{"CurFreq1", "1500"}})},
        Session{"EmptyFieldAppliesZero",
                "",
                {typeInto(FreqEdit1, ""), clickOn(OnButton1)},
                {"03 00 00 00 00"},
                defaultFileWith({{"CurFreq1", "0"}})},
        Session{"LeadingZerosAreDropped",
                "",
                {typeInto(FreqEdit1, "007"), clickOn(OnButton1)},
                {"03 B8 3A 00 00"},
                defaultFileWith({{"CurFreq1", "7"}})},
        Session{"OnlyTheLow32BitsOfATypedNumberCount",
                "",
                {clickOn(OnButton1), typeInto(FreqEdit1, "4294967296"), clickOn(SetButton1),
                 typeInto(FreqEdit1, "2147483648"), clickOn(SetButton1)},
                {"03 9C C4 20 00", "03 00 00 00 00", "03 85 D2 17 42"},
                defaultFileWith({{"CurFreq1", "-2147483648"}})},
        Session{"PastedNegativeFrequencyIsSentInTwosComplement",
                "",
                {typeInto(FreqEdit2, "-1000"), clickOn(OnButton2)},
                {"05 64 3B DF FF"},
                defaultFileWith({{"CurFreq2", "-1000"}})},
        Session{"SetWhileOffRecordsButSendsNothingUntilSwitchedOn",
                "",
                {typeInto(FreqEdit2, "3000"), clickOn(SetButton2), typeInto(FreqEdit2, "2000"),
                 clickOn(OnButton2)},
                {"05 37 89 41 00"},
                defaultFileWith()},
        Session{"SwitchingOffSendsNothing",
                "",
                {clickOn(OnButton1), clickOn(OnButton1), clickOn(OnButton2), clickOn(OnButton2)},
                {"03 9C C4 20 00", "05 37 89 41 00"},
                defaultFileWith()},
        Session{"SwitchingOffAndOnAgainReadsTheFieldAgain",
                "",
                {clickOn(OnButton1), clickOn(OnButton1), typeInto(FreqEdit1, "3000"), clickOn(OnButton1)},
                {"03 9C C4 20 00", "03 D3 4D 62 00"},
                defaultFileWith({{"CurFreq1", "3000"}})},
        Session{"RepeatedSetSendsTheSameFrameAgain",
                "",
                {clickOn(OnButton1), clickOn(SetButton1), clickOn(SetButton1)},
                {"03 9C C4 20 00", "03 9C C4 20 00", "03 9C C4 20 00"},
                defaultFileWith()},
        Session{"WaveformChoiceIsWrittenAtOnceAndSendsNothing",
                "",
                {clickOn(OnButton1), clickOn(Form1Button4), clickOn(Form2Button2)},
                {"03 9C C4 20 00"},
                defaultFileWith({{"Form1", "4"}, {"Form2", "2"}})},
        Session{"ReleasedWaveformKeepsTheLastChoiceAndSetWritesNoForm",
                "",
                {clickOn(Form1Button3), clickOn(Form1Button3), typeInto(FreqEdit1, "1500"), clickOn(SetButton1)},
                {},
                defaultFileWith({{"CurFreq1", "1500"}, {"Form1", "3"}})},
        Session{"ReleasingTheWaveformThatIsDownLeavesAnUntouchedFileUntouched",
                ";notes\r\n\r\nForm1 = 1\r\nForm2=2\r\n",
                {clickOn(Form1Button1), clickOn(Form2Button2)},
                {},
                ";notes\r\n\r\nForm1 = 1\r\nForm2=2\r\n"},
        Session{"FormOutsideOneToFourStaysUntilApplied",
                "Form1 = 7\r\nForm2 = 9\r\n",
                {clickOn(SetButton2)},
                {},
                "Form1 = 7\r\nForm2 = 1\r\nCurFreq2 = 2000\r\n"},
        Session{"AccumLen24",
                "AccumLen = 24\r\n",
                {clickOn(OnButton1), clickOn(OnButton2)},
                {"03 C5 20 00 00", "05 89 41 00 00"},
                "AccumLen = 24\r\nCurFreq1 = 1000\r\nForm1 = 1\r\nCurFreq2 = 2000\r\nForm2 = 1\r\n"},
        Session{"CycleZeroSendsZeroWords",
                "Cycle = 0\r\n",
                {typeInto(FreqEdit1, "1234"), clickOn(OnButton1)},
                {"03 00 00 00 00"},
                "Cycle = 0\r\nCurFreq1 = 1234\r\nForm1 = 1\r\n"},
        Session{"TiesGoToEven",
                "GenFreq = 33554432\r\nCycle = 1\r\nAccumLen = 24\r\n",
                {clickOn(OnButton1), typeInto(FreqEdit1, "3"), clickOn(SetButton1), typeInto(FreqEdit1, "5"),
                 clickOn(SetButton1), typeInto(FreqEdit1, "7"), clickOn(SetButton1)},
                {"03 F4 01 00 00", "03 02 00 00 00", "03 02 00 00 00", "03 04 00 00 00"},
                "GenFreq = 33554432\r\nCycle = 1\r\nAccumLen = 24\r\nCurFreq1 = 7\r\nForm1 = 1\r\n"},
        // A true division by the step: times its reciprocal the word ends in D5.
        Session{"TuningWordIsATrueDivision",
                "CurFreq2 = 1000008898\r\n",
                {clickOn(OnButton2)},
                {"05 D6 91 23 01"},
                "CurFreq2 = 1000008898\r\nForm2 = 1\r\n"},
        // Every intermediate in binary64: with the x87's 80-bit intermediates
        // the low bytes differ.
        Session{"TuningWordRoundsEachStepToBinary64",
                "GenFreq = 33554432\r\nCycle = 55880521\r\nAccumLen = 24\r\nCurFreq1 = 1239384066\r\n",
                {clickOn(OnButton1)},
                {"03 44 6B F2 B0"},
                "GenFreq = 33554432\r\nCycle = 55880521\r\nAccumLen = 24\r\nCurFreq1 = 1239384066\r\n"
                "Form1 = 1\r\n"}),
    [](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

TEST_F(PanelTest, OnOffTogglesShowTheChannelState) {
  run({clickOn(OnButton1), clickOn(OnButton2)});
  // The caption names what the next click will do, so a channel that is on shows TEXT_OFF.
  EXPECT_EQ(control(OnButton1).text, TEXT_OFF);
  EXPECT_EQ(control(OnButton2).text, TEXT_OFF);
  EXPECT_EQ(control(FreqEdit1).textColour, kGreen);
  EXPECT_EQ(control(FreqEdit2).textColour, kGreen);

  // The second half needs a fresh start, or its clicks would begin with both channels' state from
  // the first run.
  SetUp();
  run({clickOn(OnButton1), clickOn(OnButton1), clickOn(OnButton2), clickOn(OnButton2)});
  EXPECT_EQ(control(OnButton1).text, TEXT_ON);
  EXPECT_EQ(control(OnButton2).text, TEXT_ON);
  EXPECT_EQ(control(FreqEdit1).textColour, kYellow);
  EXPECT_EQ(control(FreqEdit2).textColour, kYellow);
}

// The two channels do the same things in a different order, and the test holds each to its own.
// Handling both through one shared routine would fail here, even with the same bytes on the line.
TEST_F(PanelTest, ChannelsDifferInTheOrderOfSwitchingSteps) {
  run({clickOn(OnButton1), clickOn(OnButton2)});
  std::vector<std::string> steps;
  for (const auto& c : fake.calls) {
    // Only a frame's first byte is kept, to mark when its sending begins. This works while no data
    // byte is 03 or 05, as with 1000 and 2000; another frequency could add steps to the list.
    if (c.rfind("setFieldText", 0) == 0 || c.rfind("setFieldTextColour", 0) == 0 ||
        c.rfind("setButtonCaption", 0) == 0 || c == "portWriteByte 03" || c == "portWriteByte 05") {
      steps.push_back(c);
    }
  }
  const std::vector<std::string> expected = {
      "setFieldText 0 1000", "setFieldText 12 2000",  // start-up
      // channel 1: apply and send, then colour and caption
      "setFieldText 0 1000", "portWriteByte 03", "setFieldTextColour 0 68,255,34", "setButtonCaption 3 " TEXT_OFF,
      // channel 2: colour and caption, then apply and send
      "setFieldTextColour 12 68,255,34", "setButtonCaption 10 " TEXT_OFF, "setFieldText 12 2000", "portWriteByte 05"};
  EXPECT_EQ(steps, expected);
}

TEST_F(PanelTest, SwitchingBothOffTreatsTypedTextDifferently) {
  // The typed numbers differ from the applied 1000 and 2000, so a switch-off that read its field
  // would be seen in the text, the file or appState.
  run({clickOn(OnButton1), clickOn(OnButton2), typeInto(FreqEdit1, "1111"), typeInto(FreqEdit2, "2222"),
       clickOn(OnButton1), clickOn(OnButton2)});
  EXPECT_EQ(control(FreqEdit1).text, "1111") << "channel 1 keeps the typed text";
  EXPECT_EQ(control(FreqEdit2).text, "2000") << "channel 2 shows the last applied value again";
  // One frame for each switch-on, none for the switch-offs.
  EXPECT_EQ(frames(), (Frames{"03 9C C4 20 00", "05 37 89 41 00"}));
  EXPECT_EQ(file(), defaultFileWith());
  // Channel 1's switch-off wrote nothing; channel 2's wrote its two keys.
  EXPECT_EQ(appState.Channel1.Freq, 1000);
  EXPECT_EQ(appState.Channel2.Freq, 2000);
}

TEST_F(PanelTest, WaveformTogglesOfAChannelExcludeEachOther) {
  // Channel 1 moves from one toggle to another, which must release the first. Channel 2 clicks the
  // same toggle twice, which leaves none down, yet the file keeps Form2 = 3 as the last choice.
  run({clickOn(Form1Button2), clickOn(Form1Button4), clickOn(Form2Button3), clickOn(Form2Button3)});
  EXPECT_EQ(formStates(1), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(formStates(2), (std::vector<int>{0, 0, 0, 0})) << "releasing the one that is down leaves none";
  EXPECT_EQ(file(), defaultFileWith({{"Form1", "4"}, {"Form2", "3"}}));
}

TEST_F(PanelTest, EventsFromFieldsAndLogoGetNoReaction) {
  // Typing alone applies nothing: 55 is neither sent nor stored, and CurFreq1 stays 1000 in the
  // file. The ids with no control behind them must be passed over in the same way.
  run({typeInto(FreqEdit1, "55"), clickOn(FreqLabel1), clickOn(GenFrame1), clickOn(LogoImage), clickOn(18),
       clickOn(FreqEdit1) /* 0, the window's number too */, clickOn(12345), clickOn(-1)});
  EXPECT_TRUE(fake.bytesWritten.empty());
  EXPECT_EQ(file(), defaultFileWith());
}

// The calls from the given one on (the first with that text).
std::vector<std::string> callsFrom(const std::string& first) {
  // The text must equal a whole call, not just its beginning, and that call is the first element
  // of the result. If it never occurs the result is empty, so callers check the size before they
  // index.
  std::vector<std::string> out;
  bool seen = false;
  for (const auto& c : fake.calls) {
    seen = seen || c == first;
    if (seen) out.push_back(c);
  }
  return out;
}

// The calls after the last wait for an event, that is after the event that ended the run.
std::vector<std::string> callsAfterLastWait() {
  std::vector<std::string> out;
  for (const auto& c : fake.calls) {
    // Starting over at each wait leaves only what follows the last one. In a run that never
    // waited, the result would be all its calls.
    if (c == "waitForEvent")
      out.clear();
    else
      out.push_back(c);
  }
  return out;
}

struct EndCase {
  // Used only in failure messages, so unlike Session's name it may hold blanks and commas.
  const char* name;
  const char* initialFile;  // nullptr: first start
  std::vector<FakeUserAction> actions;
};

// The cases differ in what is left to do at the end: a new file to fill, an existing file nobody
// changed, a release that changes no setting, a waveform to store, and frames already sent. None
// includes its own ending; the test adds it.
const EndCase kEndCases[] = {
    {"first start, nothing done", nullptr, {}},
    {"existing file, nothing done", "; mine\r\nForm1=2\r\n", {}},
    {"existing file, a toggle released", "; mine\r\nForm1=2\r\n", {clickOn(Form1Button2)}},
    {"a waveform chosen", "; mine\r\nForm1=2\r\n", {clickOn(Form1Button3)}},
    {"frames sent, then a waveform", "",
     {clickOn(OnButton1), typeInto(FreqEdit1, "1500"), clickOn(SetButton1), clickOn(Form2Button4)}},
};

// Each case runs twice with the same actions, first ended by closing the window and then by the
// end of the session. The first run is the reference, so the test needs no expected file of its
// own and follows a change in how closing works.
TEST_F(PanelTest, SessionEndDoesWhatACloseDoesBeforeTheSystemEndsTheProcess) {
  for (const EndCase& c : kEndCases) {
    std::vector<FakeUserAction> script = c.actions;
    script.push_back(closeWindow());
    SetUp();
    if (c.initialFile) givenFile(c.initialFile);
    fake.script.assign(script.begin(), script.end());
    // A value the program does not give: if runProgram returned without throwing, the code would
    // stay -2 and fail the check against 0.
    int closedCode = -2;
    try {
      runProgram();
    } catch (const ProgramExit& e) {
      closedCode = e.code;
    }
    // Everything is copied out before the next SetUp, which resets the fakes that hold it.
    const std::string closedFile = file();
    const int closedWrites = fake.files["wavedesk.ini"].writeCount;
    const Frames closedFrames = frames();
    const std::vector<std::string> closeSteps = callsAfterLastWait();

    // Takes the place of the window's closing, which is the script's last action, so that the two
    // scripts are the same up to the ending.
    script.back() = endSession(true);
    script.push_back(clickOn(OnButton2));  // never reached: the run ends with the session
    SetUp();
    if (c.initialFile) givenFile(c.initialFile);
    fake.script.assign(script.begin(), script.end());
    int endedCode = -2;
    try {
      runProgram();
    } catch (const ProgramExit& e) {
      endedCode = e.code;
    }
    EXPECT_EQ(closedCode, 0) << c.name;
    EXPECT_EQ(endedCode, 0) << c.name << ": the program ends itself, before the system does";
    EXPECT_EQ(file(), closedFile) << c.name;
    EXPECT_EQ(fake.files["wavedesk.ini"].writeCount, closedWrites) << c.name;
    EXPECT_EQ(frames(), closedFrames) << c.name;
    // The same way out, step by step: the port closed, the file written
    // back if needed, the window released, exit code 0.
    std::vector<std::string> sessionSteps = callsFrom("session ends yes");
    ASSERT_FALSE(sessionSteps.empty()) << c.name;
    // The fake's own record of the event has no counterpart in the run that was closed.
    sessionSteps.erase(sessionSteps.begin());
    EXPECT_EQ(sessionSteps, closeSteps) << c.name;
    EXPECT_EQ(closeSteps.front(), "portClose") << c.name;
    EXPECT_EQ(closeSteps.back(), "exitProcess 0") << c.name;
  }
  // Looks at the last run only, since each SetUp clears the calls: the reaction is installed once
  // per run, not once per event.
  EXPECT_EQ(callsStartingWith("setSessionEndReaction").size(), 1u);
}

TEST_F(PanelTest, SessionThatGoesOnAfterAllChangesNothing) {
  const std::vector<FakeUserAction> actions = {clickOn(Form1Button3), clickOn(OnButton1)};
  // The reference run: the same two clicks with no session event between them.
  givenFile("; mine\r\n");
  fake.script.assign(actions.begin(), actions.end());
  try {
    runProgram();
  } catch (const ProgramExit&) {
  }
  const std::string plainFile = file();
  const Frames plainFrames = frames();

  SetUp();
  givenFile("; mine\r\n");
  // The event sits between the clicks, so the result shows both that the waveform chosen before it
  // is kept and that the click after it is still handled.
  EXPECT_EQ(run({clickOn(Form1Button3), endSession(false), clickOn(OnButton1)}), 0);
  EXPECT_EQ(file(), plainFile);
  EXPECT_EQ(frames(), plainFrames) << "the panel goes on running and handles what follows";
  const std::vector<std::string> after = callsFrom("session ends no");
  // after[0] is the event itself, so the index below needs two elements; ASSERT ends the test here
  // if they are missing.
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[1], "waitForEvent") << "nothing is done before the next wait";
}

TEST_F(PanelTest, SessionEndReactionIsInPlaceBeforeTheFirstWait) {
  EXPECT_EQ(run({endSession(true)}), 0);
  // tail[0] is the installing call. The wait must follow it directly, because an event taken at an
  // earlier wait would find no reaction in place.
  const std::vector<std::string> tail = callsFrom("setSessionEndReaction");
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail[1], "waitForEvent");
  EXPECT_EQ(file(), defaultFileWith()) << "a first start's defaults are kept at the session's end too";
}

// Enter in a field against a click on the channel's set button: the same
// frames, store, file, field text and the same calls to the platform.
struct EnterCase {
  const char* name;
  // Done in both runs; only what follows differs, the click on setButton or Enter in field.
  std::vector<FakeUserAction> before;
  int32_t field;
  int32_t setButton;
};

// Each channel is tried on, where a frame goes out, and off, where the value is only recorded. The
// typed texts also cover the conversions: "007" is 7, an empty field is 0, and 4294967297 keeps
// its low 32 bits, which are 1.
const EnterCase kEnterCases[] = {
    {"channel 1 on, a new value", {clickOn(OnButton1), typeInto(FreqEdit1, "1500")}, FreqEdit1, SetButton1},
    {"channel 1 off, leading zeros", {typeInto(FreqEdit1, "007")}, FreqEdit1, SetButton1},
    {"channel 1 on, no waveform down", {clickOn(Form1Button1), clickOn(OnButton1), typeInto(FreqEdit1, "")},
     FreqEdit1, SetButton1},
    {"channel 2 on, a new value", {clickOn(OnButton2), typeInto(FreqEdit2, "4294967297")}, FreqEdit2, SetButton2},
    {"channel 2 off", {clickOn(Form2Button3), typeInto(FreqEdit2, "3000")}, FreqEdit2, SetButton2},
};

TEST_F(PanelTest, EnterInAFieldDoesWhatItsChannelsSetButtonDoes) {
  for (const EnterCase& c : kEnterCases) {
    // The second press meets a value that is already applied and text already rewritten, and must
    // still do what a second click does, such as sending the frame again.
    for (int times : {1, 2}) {
      std::vector<FakeUserAction> script = c.before;
      for (int i = 0; i < times; ++i) script.push_back(clickOn(c.setButton));
      SetUp();
      givenFile("; mine\r\n");
      fake.script.assign(script.begin(), script.end());
      try {
        runProgram();
      } catch (const ProgramExit&) {
      }
      // Copies, not references: SetUp and the second run change the fakes they come from.
      const std::vector<std::string> clickCalls = fake.calls;
      const std::string clickFile = file();
      const Frames clickFrames = frames();
      const std::string clickText = control(c.field).text;

      script = c.before;
      for (int i = 0; i < times; ++i) script.push_back(pressEnterIn(c.field));
      SetUp();
      givenFile("; mine\r\n");
      fake.script.assign(script.begin(), script.end());
      try {
        runProgram();
      } catch (const ProgramExit&) {
      }
      EXPECT_EQ(frames(), clickFrames) << c.name << " x" << times;
      EXPECT_EQ(file(), clickFile) << c.name << " x" << times;
      EXPECT_EQ(control(c.field).text, clickText) << c.name << " x" << times;
      // The strictest of the comparisons: every recorded platform call, in order, so Enter may not
      // add even a harmless one.
      EXPECT_EQ(fake.calls, clickCalls) << c.name << " x" << times;
      // Two runs that both did nothing would compare equal, so the file must also differ from what
      // it started as.
      EXPECT_NE(file(), "; mine\r\n") << c.name << ": Enter applied nothing";
    }
  }
}

TEST_F(PanelTest, EnterOutsideTheFieldsDoesNothing) {
  for (int32_t other : std::initializer_list<int32_t>{SetButton1, SetButton2, OnButton1, OnButton2, Form1Button2, Form2Button2, FreqLabel1,
                        GenFrame1, LogoImage, 18, -1, 12345}) {
    SetUp();
    givenFile("; mine\r\n");
    // The channel is on and 1500 is typed but not applied, so any reaction to Enter would show.
    // Taken as a click on SetButton1 it would send 03 E9 26 31 00 and store 1500; taken as one on
    // Form1Button2 it would move the toggle.
    EXPECT_EQ(run({clickOn(OnButton1), typeInto(FreqEdit1, "1500"), pressEnterIn(other)}), 0);
    EXPECT_EQ(frames(), (Frames{"03 9C C4 20 00"})) << "Enter in control " << other;
    EXPECT_EQ(control(FreqEdit1).text, "1500") << "Enter in control " << other;
    EXPECT_EQ(formStates(1), (std::vector<int>{1, 0, 0, 0})) << "Enter in control " << other;
    // The two added lines come from switching the channel on, which applied 1000 before the new
    // text was typed.
    EXPECT_EQ(file(), "; mine\r\nCurFreq1 = 1000\r\nForm1 = 1\r\n") << "Enter in control " << other;
  }
}

TEST_F(PanelTest, AClickDuringASendIsHandledAfterTheFrameHasDrained) {
  givenFile("");
  // Each number answers one query for the bytes still waiting, so the first drain asks four times
  // and stops at the 0.
  fake.queueAnswers = {5, 5, 5, 0};  // the first frame takes a while to leave
  // Both clicks are in the script from the start. The second stands for one made while the first
  // frame is still leaving, and it must wait until the program comes back for an event.
  run({clickOn(OnButton1), clickOn(OnButton2)});
  // Between the first frame's writes and the second frame's, every queue
  // query of the first drain happened and only one event was taken.
  std::vector<std::string> order;
  for (const auto& c : fake.calls) {
    if (c == "waitForEvent" || c.rfind("portWriteByte", 0) == 0) order.push_back(c);
  }
  const std::vector<std::string> expected = {
      "waitForEvent", "portWriteByte 03", "portWriteByte 9C", "portWriteByte C4", "portWriteByte 20",
      "portWriteByte 00", "waitForEvent", "portWriteByte 05", "portWriteByte 37", "portWriteByte 89",
      "portWriteByte 41", "portWriteByte 00", "waitForEvent"};
  // The queries are not in this list, which shows only that no byte of the second frame comes
  // before the second wait. Their count is checked separately.
  EXPECT_EQ(order, expected);
  EXPECT_EQ(fake.queueQueries, 5);  // four for the first drain, one for the second
}

}  // namespace
