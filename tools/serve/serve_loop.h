#pragma once
// wavedesk-send serve: the generator as a network instrument, on the
// listeners of serve_listeners.h (SCPI over a raw TCP socket and, if asked,
// VXI-11); one event loop, one thread, frames written one at a time on the
// open port (AppState's SerialLink).
#include "tools/serve/serve_request.h"

// Serves until Ctrl+C or SIGTERM, then finishes the frame in flight, closes
// every socket and gives 0; 1 when it cannot listen, 2 when the host is no
// address this system has nor a name it can look up. Prints where it listens
// and each client coming and going on stdout, and trouble on stderr; the
// sessions of a command set whose clients open one per command (a scope's
// Bode plot) only with `verbose`, their set-ups and sweep ends always.
int runServe(const ServeRequest& request);
