#include "ui/win32/tab_focus.h"

#include <algorithm>
#include <vector>

#include "ui/win32/control_layout.h"

namespace {

// Enabled, visible controls with WS_TABSTOP, in creation order.
std::vector<HWND> tabStops(const ControlRecords& controls) {
  std::vector<HWND> stops;
  for (const ControlRow& row : kControlLayout) {
    const ControlRecord* control = findControl(controls, row.id);
    if (control == nullptr) continue;
    const HWND window = control->window;
    if ((GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(window) && IsWindowEnabled(window))
      stops.push_back(window);
  }
  return stops;
}

}  // namespace

bool isTabKey(const MSG& message, HWND window) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || window == nullptr) return false;
  return message.hwnd == window || IsChild(window, message.hwnd);
}

void moveFocus(bool backwards, const ControlRecords& controls, HWND window) {
  const std::vector<HWND> stops = tabStops(controls);
  if (stops.empty()) return;
  const size_t count = stops.size();
  const auto current = std::find(stops.begin(), stops.end(), GetFocus());
  size_t next;
  if (current == stops.end()) {
    next = backwards ? count - 1 : 0;  // no control has the focus yet
  } else {
    const size_t index = static_cast<size_t>(current - stops.begin());
    next = backwards ? (index + count - 1) % count : (index + 1) % count;
  }
  const HWND target = stops[next];
  SetFocus(target);
  // As in a dialog: a field reached by Tab has its text selected, and the
  // focus cue shows from the first key press on.
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}
