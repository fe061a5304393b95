/*
 * Turns Enter pressed in a digit field into a pending event and tells the message loop to drop the
 * key.
 */
#include "ui/win32/field_enter.h"

namespace {
constexpr LPARAM kKeyWasDown = 1 << 30;  // WM_KEYDOWN: an auto-repeat of a held key
}

bool takeFieldEnter(const MSG& message, const ControlRecords& controls, std::deque<UiEvent>& pending) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  const ControlRecord* field = findControl(controls, message.hwnd);
  if (field == nullptr || field->kind != ControlKind::DigitField) return false;
  if ((message.lParam & kKeyWasDown) == 0) {
    // Subtracting the array's start gives the slot index: the record at controls[5] yields 5.
    const auto number = static_cast<int32_t>(field - controls.data());  // records are by number
    pending.push_back(UiEvent{UiEventKind::FieldEnter, number});
  }
  return true;
}
