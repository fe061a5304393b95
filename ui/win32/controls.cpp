// The operations the controller applies to controls, by control number. An
// operation on a control that does not exist does nothing; its state reads 0.
#include <windows.h>

#include "ui/view.h"
#include "ui/win32/field_colours.h"
#include "ui/win32/main_window.h"
#include "ui/win32/text_1251.h"

namespace {

std::wstring textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

void setText(int32_t control, const std::string& text) {
  const ControlRecord* record = findControl(control);
  if (record == nullptr) return;
  // Replacing a text by the same text changes nothing a user can see, but an
  // edit control re-lays its text out each time, which delays the frame that
  // a Set click sends right after.
  const std::wstring wide = wideFrom1251(text);
  if (textOf(record->window) == wide) return;
  SetWindowTextW(record->window, wide.c_str());
}

}  // namespace

void setFieldText(int32_t control, const std::string& text) { setText(control, text); }

std::string getFieldText(int32_t control) {
  const ControlRecord* record = findControl(control);
  return record == nullptr ? std::string() : narrowTo1251(textOf(record->window));
}

void setFieldTextColour(int32_t control, Rgb colour) {
  if (ControlRecord* record = findControl(control)) setTextColourOf(*record, colour);
}

void setButtonCaption(int32_t control, const std::string& caption) { setText(control, caption); }

int getToggleState(int32_t control) {
  const ControlRecord* record = findControl(control);
  if (record == nullptr) return 0;
  return SendMessageW(record->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void setToggleState(int32_t control, int state) {
  // BM_SETCHECK repaints the button and, unlike a click, notifies nobody.
  if (const ControlRecord* record = findControl(control))
    SendMessageW(record->window, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
}
