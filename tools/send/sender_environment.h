#pragma once
// Seam of the sender: what it learns from the system it runs on, besides the
// panel's place (settings/panel_home.h). POSIX and Win32 define it. Its texts
// are UTF-8.
#include <string>
#include <vector>

// The program's arguments, its name first: on Windows read again from the
// UTF-16 command line the system keeps (GetCommandLineW, by the C runtime's
// rules: commandLineWords), since argv holds them in the 8-bit code page,
// where a letter outside it is lost; elsewhere argv as it stands.
std::vector<std::string> programArguments(int argc, char** argv);

// True when the program runs on a console of its own, with its standard
// input and output on it, as a double-click in Explorer starts it; then
// `programFolder` gets the folder of its file. False when it was started
// from a console (which it shares with the shell), a script or a pipe, and
// always on Linux.
bool startedOnAConsoleOfItsOwn(std::string* programFolder);

// The value of the environment variable `name`; empty when it is not set.
std::string environmentText(const char* name);
