#pragma once
// Platform seam: the end of the process.

// Ends the process with the given exit code. Never returns.
[[noreturn]] void exitProcess(int code);
