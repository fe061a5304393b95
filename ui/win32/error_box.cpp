// The error box works before any window exists; once the main window is
// there it becomes the box's owner.
#include <windows.h>

#include "ui/texts.h"
#include "ui/view.h"
#include "ui/win32/main_window.h"
#include "ui/win32/text_1251.h"

void showErrorBox(const std::string& text) {
  const HWND owner = mainWindow.window;
  MessageBoxW(owner, wideFrom1251(text).c_str(), wideFrom1251(TEXT_ERROR_TITLE).c_str(), MB_OK);
}
