// The blocking wait for the next event: pending events first, else the
// window system's messages are pumped until one is pending.
#include "ui/view.h"
#include "ui/win32/field_enter.h"
#include "ui/win32/main_window.h"
#include "ui/win32/tab_focus.h"

UiEvent waitForEvent() {
  for (;;) {
    if (!mainWindow.pending.empty()) {
      const UiEvent event = mainWindow.pending.front();
      mainWindow.pending.pop_front();
      return event;
    }
    // Without a window no close request could ever come.
    if (mainWindow.window == nullptr) return UiEvent{UiEventKind::Close, 0};

    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) return UiEvent{UiEventKind::Close, 0};
    if (isTabKey(message, mainWindow.window)) {
      moveFocus(GetKeyState(VK_SHIFT) < 0, mainWindow.controls, mainWindow.window);
      continue;
    }
    if (takeFieldEnter(message, mainWindow.controls, mainWindow.pending)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
