/*
 * GetConsoleMode succeeds only on a console handle, so redirected output gives false.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/response/terminal.h"

bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
