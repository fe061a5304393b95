// Entry point of wavedesk.exe. The program takes no arguments.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "app/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { runProgram(); }
