#pragma once
// The generator's sweeps and lists as a wait source of the loop: the wait
// lasts no longer than the next step's deadline (sweep_runs.h), and each turn
// sends the steps that are due, so that they go out on their absolute
// deadlines while the clients are served in between. Added before the line's
// own source, whose step then writes them in the same turn.
#include "tools/dialects/generator.h"
#include "tools/serve/wait_source.h"

WaitSource sweepStepsSource(Generator* generator);
