#include "ui/win32/session_end.h"

#include "ui/view.h"
#include "ui/win32/main_window.h"

void setSessionEndReaction(void (*reaction)()) { mainWindow.sessionEndReaction = reaction; }

LRESULT agreeToSessionEnd() { return TRUE; }

void sessionEnds(bool ending) {
  if (ending && mainWindow.sessionEndReaction != nullptr) mainWindow.sessionEndReaction();
}
