#pragma once
// The controller's start-up, main loop and the single way out.

// Runs start-up, the event loop and endProgram. Never returns.
[[noreturn]] void runProgram();

// Closes the port, writes the settings back if needed, releases the window,
// pictures and fonts, and ends the process with exit code 0.
[[noreturn]] void endProgram();
