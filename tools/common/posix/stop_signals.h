#pragma once
// The signals that ask a tool to stop: SIGINT (Ctrl+C), SIGTERM and SIGHUP.
// The sender and the virtual generator take them alike.
#include <signal.h>

// Adds them to, or takes them out of, a signal set (a mask to hold them
// back with, or the mask of a wait that lets them through).
void addStopSignals(sigset_t* set);
void removeStopSignals(sigset_t* set);

// Sends each to `handler`, with no SA_RESTART: a signal ends a sleep or a
// wait at once.
void catchStopSignals(void (*handler)(int));
