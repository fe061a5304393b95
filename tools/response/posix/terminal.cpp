/*
 * Asks about standard error alone, so redirecting standard output does not change the answer.
 */
#include <unistd.h>

#include "tools/response/terminal.h"

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
