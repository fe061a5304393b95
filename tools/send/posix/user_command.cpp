#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/send/user_command.h"

bool runUserCommand(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment,
                    int* exitCode, std::string* why) {
  const pid_t child = ::fork();
  if (child < 0) {
    *why = std::string("cannot start it: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // The sender ignores SIGPIPE; the command gets the usual default.
    ::signal(SIGPIPE, SIG_DFL);
    for (const auto& variable : environment) ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A stop signal interrupts the wait; the command ends on its own (Ctrl+C
  // at a terminal reaches it too), and the sweep stops after it.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      *why = std::string("lost it: ") + std::strerror(errno);
      return false;
    }
  }
  if (WIFSIGNALED(status)) {
    *why = std::string("it was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
    return false;
  }
  *exitCode = WEXITSTATUS(status);
  return true;
}
