// The operations the controller applies to controls, by control number. An
// operation on a control that does not exist does nothing; its state reads 0.
#include <windows.h>

#include "ui/view.h"
#include "ui/win32/field_colours.h"
#include "ui/win32/main_window.h"
#include "ui/win32/text_1251.h"

namespace {

void setText(int32_t control, const std::string& text) {
  if (const ControlRecord* record = findControl(control))
    SetWindowTextW(record->window, wideFrom1251(text).c_str());
}

}  // namespace

void setFieldText(int32_t control, const std::string& text) { setText(control, text); }

std::string getFieldText(int32_t control) {
  const ControlRecord* record = findControl(control);
  if (record == nullptr) return std::string();
  const int length = GetWindowTextLengthW(record->window);
  if (length <= 0) return std::string();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(record->window, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return narrowTo1251(text);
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
