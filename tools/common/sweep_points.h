#pragma once
// The k-th frequency of a linear or logarithmic sweep, one rule for every
// tool that sweeps (the sender's sweep, the server's SWEep), so that the same
// sweep gives the same frames whoever runs it.
#include <cstdint>

// START + k * STEP, held at STOP where rounding would carry it past.
double linearSweepPoint(double start, double step, double stop, uint64_t k);

// START times 10^(k / perDecade), or divided by it going down. Whole decades
// are exact powers of ten, so the points on them are met exactly.
double logSweepPoint(double start, bool up, uint64_t k, uint32_t perDecade);
