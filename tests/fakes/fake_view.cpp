// Fake window system: controls as plain records, a scripted event queue.
#include "tests/fakes/fake_platform.h"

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
  fake.controls[control].text = caption;
}

int getToggleState(int32_t control) { return fake.controls[control].state; }

void setToggleState(int32_t control, int state) {
  fake.calls.push_back("setToggleState " + std::to_string(control) + " " + std::to_string(state));
  fake.controls[control].state = state;
}

UiEvent waitForEvent() {
  if (fake.events.empty()) return UiEvent{UiEventKind::Close, 0};
  UiEvent e = fake.events.front();
  fake.events.pop_front();
  return e;
}

void showErrorBox(const std::string& text) {
  fake.calls.push_back("showErrorBox " + text);
  fake.errorBoxes.push_back(text);
}
