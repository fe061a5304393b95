#pragma once
// Seam of the sender: a command of the user's own, run after each frame of a
// sweep (--exec). POSIX and Win32 define it.
#include <string>
#include <utility>
#include <vector>

// Runs `command` through the system's shell (/bin/sh -c; on Windows cmd /c)
// with `environment` added to the sender's own, on the sender's standard
// input, output and error, and waits for it to end. The values reach it only
// through the environment, never through the command's text. True with its
// exit code; false with `why` when it could not be started or was ended by a
// signal.
bool runUserCommand(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment,
                    int* exitCode, std::string* why);
