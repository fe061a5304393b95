/*
 * Ends the process through ExitProcess, which does not unwind the caller's stack.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/process.h"

void exitProcess(int code) { ExitProcess(static_cast<UINT>(code)); }
