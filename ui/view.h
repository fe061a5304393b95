#pragma once
// Platform seam: the window system as the controller sees it. Controls are
// named by number; texts are 8-bit Windows-1251. The Windows build defines
// these; tests link a fake.
#include <cstdint>
#include <string>

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

void initGuiToolkit();
void createFonts();
void loadPictures();
// Opens MainWindow and creates all controls. False when the window could not
// be opened (then no control exists).
bool buildMainWindow();
// Releases the window with its controls, if it was built; the pictures; the
// fonts. Each is safe to call when there is nothing to release.
void releaseMainWindow();
void releasePictures();
void releaseFonts();

void setFieldText(int32_t control, const std::string& text);
std::string getFieldText(int32_t control);
void setFieldTextColour(int32_t control, Rgb colour);
void setButtonCaption(int32_t control, const std::string& caption);
// 1 while down, 0 while up (and for a control that does not exist).
int getToggleState(int32_t control);
// Puts a toggle down (1) or up (0) and repaints it; raises no event.
void setToggleState(int32_t control, int state);

// Control: a control's notification. FieldEnter: Enter (or the keypad's
// Enter) pressed in a digit field, which the field itself never sees.
// Close: the window's close request.
enum class UiEventKind { Control, FieldEnter, Close };
struct UiEvent {
  UiEventKind kind;
  int32_t control;  // for UiEventKind::Control and FieldEnter
};
// Blocks until the next control event, Enter in a field or the window's
// close request.
UiEvent waitForEvent();

// Sign-out, restart and shut-down: the system tells the window that the
// session ends and may end the process as soon as the window has taken that
// in, with no close request first. So the event wait cannot hand it on as an
// event: the window layer calls `reaction` at once, inside the wait, before
// it answers the system. Until a reaction is given nothing is done.
void setSessionEndReaction(void (*reaction)());

// The modal "Ошибка!" box with an OK button only and no icon.
void showErrorBox(const std::string& text);
