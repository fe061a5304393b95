// The common controls must be initialised before any of their windows is made.
#include <windows.h>

#include <commctrl.h>

#include "ui/view.h"

void initGuiToolkit() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
}
