/*
 * Agrees to session ends and runs the given reaction before returning.
 */
#include "ui/win32/session_end.h"

LRESULT agreeToSessionEnd() { return TRUE; }

void sessionEnds(bool ending, void (*reaction)()) {
  if (ending && reaction != nullptr) reaction();
}
