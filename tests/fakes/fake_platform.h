#pragma once
// A fake of every platform seam (file, serial port, clock, window system,
// process end). It records what the core asks of the platform and answers as
// the test has set it up. One global instance; reset it in each test's SetUp.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/serial_port.h"
#include "settings/settings_file.h"
#include "ui/view.h"

// Thrown by the fake exitProcess so that a test regains control where the
// real program would have ended.
struct ProgramExit {
  int code;
};

struct FakeFile {
  std::string content;
  bool isDirectory = false;      // opening and creating fail, as for a folder
  std::set<FileOpenMode> refusedModes;  // e.g. another program holds it for writing
  bool readFails = false;        // opening works, reading the content does not
  // A full disk: the file cannot grow beyond this many bytes, and a write that
  // would take it further stops there and fails.
  std::size_t roomBytes = static_cast<std::size_t>(-1);
  int cutFailures = 0;           // this many settings of the file's length fail, from the next on
  int writeCount = 0;            // fileWriteAll calls
};

struct FakeControl {
  std::string text;
  Rgb textColour{0, 0, 0};
  int state = 0;
};

struct FakeUserAction {
  enum Kind { Type, Click, Enter, EndSession, Close } kind;
  int32_t control;   // for EndSession: 1 the session ends, 0 it goes on after all
  std::string text;  // for Type
};
inline FakeUserAction typeInto(int32_t control, std::string text) {
  return FakeUserAction{FakeUserAction::Type, control, std::move(text)};
}
inline FakeUserAction clickOn(int32_t control) { return FakeUserAction{FakeUserAction::Click, control, {}}; }
inline FakeUserAction pressEnterIn(int32_t control) { return FakeUserAction{FakeUserAction::Enter, control, {}}; }
// The system's word that the session ends (true) or, after all, goes on (false).
inline FakeUserAction endSession(bool ends) { return FakeUserAction{FakeUserAction::EndSession, ends ? 1 : 0, {}}; }
inline FakeUserAction closeWindow() { return FakeUserAction{FakeUserAction::Close, 0, {}}; }

struct FakePlatform {
  // Every seam call in order, as readable lines ("portOpen \\.\COM1", ...).
  std::vector<std::string> calls;

  // Files by name.
  std::map<std::string, FakeFile> files;
  bool createRefused = false;

  // Serial port.
  bool portOpenFails = false;
  bool getLineFails = false;
  bool setLineFails = false;
  bool setupQueuesFails = false;  // the queue sizes, time-outs and DTR are not relied on
  bool setTimeoutsFails = false;
  bool clearDtrFails = false;
  LineSettings driverLine{};  // what the driver reports before the link changes it
  LineSettings lastSetLine{};
  LineSettings restoredLine{};  // what portRestoreLineSettings was given
  std::string portFailure = "Input/output error";  // what portFailureText says
  PortTimeouts lastTimeouts{};
  std::vector<uint8_t> bytesWritten;
  int failWriteNumber = 0;  // the n-th byte write (from 1) fails and writes nothing; 0: none fails
  bool purgeFails = false;   // portPurgeOutput answers false
  int noRoomWrites = 0;      // the next writes that do not wait find no room (and do not count as writes)
  int writeCalls = 0;
  // Answers of successive output-queue queries; once used up, `queueForever`.
  std::deque<int32_t> queueAnswers;
  int32_t queueForever = 0;
  int queueQueries = 0;
  uint32_t clockMillis = 0;      // wraps as the system's tick count does
  uint32_t clockStepMillis = 1;  // each clock reading advances time by this

  // Window system.
  bool windowFails = false;
  std::map<int32_t, FakeControl> controls;
  // What the user does, in order. waitForEvent plays it: typing replaces a
  // field's text and raises the field's change event; a click flips a toggle
  // first, as the system does, then raises the control's event; Enter gives
  // Enter in that control. The end of a session runs the session-end reaction
  // inside the wait, as the window does, and then the process is ended (as
  // the system ends it: ProgramExit with kEndedBySystem) if the reaction did
  // not end it first. When the script is used up the window is closed.
  std::deque<FakeUserAction> script;
  void (*sessionEndReaction)() = nullptr;
  std::vector<std::string> errorBoxes;
};

extern FakePlatform fake;
void resetFakePlatform();

// The exit code of a process that the system ended at the session's end.
constexpr int kEndedBySystem = -1;

// Handle numbers the fakes hand out.
constexpr PortHandle kFakePort = 0x5E1;

// Convenience: the calls whose text begins with `prefix`.
std::vector<std::string> callsStartingWith(const std::string& prefix);
