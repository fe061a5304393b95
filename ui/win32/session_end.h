#pragma once
// Sign-out, restart and shut-down, as the system announces them to the main
// window: first the question whether the session may end, then the answer
// for all programs. After WM_ENDSESSION with TRUE the system may end the
// process at any moment, and no close request comes.
#include <windows.h>

// The answer to WM_QUERYENDSESSION: the panel never holds the session up
// and asks the user nothing.
LRESULT agreeToSessionEnd();
// WM_ENDSESSION: when the session ends, the controller's reaction (nullptr
// until it has given one) runs now, before the window answers; when it goes
// on after all, nothing happens.
void sessionEnds(bool ending, void (*reaction)());
