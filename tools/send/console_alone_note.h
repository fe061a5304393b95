#pragma once
// What wavedesk-send says when it was started on a console of its own (a
// double-click in Explorer): that it is a command-line program, how to give
// it a command, and where the guide is, before the window closes.
#include <string>

// The note for a program in `folder` (with its separator at the end; empty
// when the system could not say), ending with the request to press Enter.
std::string consoleAloneNote(const std::string& folder);
