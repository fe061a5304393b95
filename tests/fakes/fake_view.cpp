// Fake window system: controls as plain records, a scripted event queue.
#include "tests/fakes/fake_platform.h"

#include "ui/control_ids.h"

// Plays the window system from memory, with no real window. Setters log the call and store the
// value in the control's record, which the getters read back without logging. waitForEvent takes
// one scripted user action at a time, applies it to the same records and returns the matching
// event, so the program's next read sees what the user did.
void initGuiToolkit() { fake.calls.push_back("initGuiToolkit"); }
void createFonts() { fake.calls.push_back("createFonts"); }
void loadPictures() { fake.calls.push_back("loadPictures"); }

bool buildMainWindow() {
  fake.calls.push_back("buildMainWindow");
  return !fake.windowFails;
}

void releaseMainWindow() { fake.calls.push_back("releaseMainWindow"); }
void releasePictures() { fake.calls.push_back("releasePictures"); }
void releaseFonts() { fake.calls.push_back("releaseFonts"); }

void setFieldText(int32_t control, const std::string& text) {
  fake.calls.push_back("setFieldText " + std::to_string(control) + " " + text);
  fake.controls[control].text = text;
}

std::string getFieldText(int32_t control) { return fake.controls[control].text; }

void setFieldTextColour(int32_t control, Rgb c) {
  fake.calls.push_back("setFieldTextColour " + std::to_string(control) + " " + std::to_string(c.r) + "," +
                       std::to_string(c.g) + "," + std::to_string(c.b));
  fake.controls[control].textColour = c;
}

void setButtonCaption(int32_t control, const std::string& caption) {
  fake.calls.push_back("setButtonCaption " + std::to_string(control) + " " + caption);
  // A caption shares the text slot with field contents, so getFieldText on a button returns its
  // caption.
  fake.controls[control].text = caption;
}

int getToggleState(int32_t control) { return fake.controls[control].state; }

void setToggleState(int32_t control, int state) {
  fake.calls.push_back("setToggleState " + std::to_string(control) + " " + std::to_string(state));
  fake.controls[control].state = state;
}

namespace {
// The on/off toggles and the waveform toggles flip when clicked.
bool isAutoToggle(int32_t control) {
  // The range tests rely on each form's four button ids being consecutive.
  return control == OnButton1 || control == OnButton2 || (control >= Form1Button1 && control <= Form1Button4) ||
         (control >= Form2Button1 && control <= Form2Button4);
}
}  // namespace

UiEvent waitForEvent() {
  fake.calls.push_back("waitForEvent");
  // An exhausted script answers Close, so an event loop can end without a scripted Close.
  if (fake.script.empty()) return UiEvent{UiEventKind::Close, 0};
  FakeUserAction action = fake.script.front();
  fake.script.pop_front();
  switch (action.kind) {
    case FakeUserAction::Type:
      // Written straight to the record, so the log shows only the program's own setFieldText
      // calls.
      fake.controls[action.control].text = action.text;
      return UiEvent{UiEventKind::Control, action.control};
    case FakeUserAction::Click:
      if (isAutoToggle(action.control)) {
        FakeControl& c = fake.controls[action.control];
        // The flip comes before the event is returned, so a handler reads the new state; any
        // non-zero state becomes 0.
        c.state = c.state ? 0 : 1;
      }
      return UiEvent{UiEventKind::Control, action.control};
    case FakeUserAction::Enter:
      return UiEvent{UiEventKind::FieldEnter, action.control};
    case FakeUserAction::EndSession:
      fake.calls.push_back(std::string("session ends ") + (action.control ? "yes" : "no"));
      // Here control is a yes/no flag. The action is already popped, so this call moves on to the
      // next one and logs another waitForEvent.
      if (action.control == 0) return waitForEvent();  // the session goes on: nothing to report
      if (fake.sessionEndReaction != nullptr) fake.sessionEndReaction();
      fake.calls.push_back("the system ends the process");
      // Thrown after the reaction has run, so the caller gets no event and its loop doesn't
      // continue normally.
      throw ProgramExit{kEndedBySystem};
    case FakeUserAction::Close:
      break;
  }
  return UiEvent{UiEventKind::Close, 0};
}

void setSessionEndReaction(void (*reaction)()) {
  fake.calls.push_back("setSessionEndReaction");
  fake.sessionEndReaction = reaction;
}

void showErrorBox(const std::string& text) {
  fake.calls.push_back("showErrorBox " + text);
  fake.errorBoxes.push_back(text);
}
