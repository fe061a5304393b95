#pragma once
// The middle of several readings: --average N takes it, so that one odd
// reading moves nothing.
#include <vector>

// The middle value, or the mean of the two middle ones for an even count.
// `values` must not be empty.
double medianOf(std::vector<double> values);
