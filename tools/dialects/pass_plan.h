#pragma once
// One pass of a channel's sweep or list, planned whole when it is started:
// every frequency in the order it is sent and the moment each is due, every
// point checked against the range and every dwell against the line before
// the first frame goes out.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dialects/channel_run.h"
#include "tools/dialects/sweep_setup.h"
#include "tools/scpi/scpi_status.h"

struct Generator;

// The sweep's points in the order sent: linear, START + k x STEP with
// STEP = SPAN / (POINts - 1); logarithmic, equal ratios, over whole decades
// with a whole number of points each as the sender's --log makes them; the
// last point STOP itself. DIRection DOWN runs from STOP to STARt.
std::vector<double> sweepPoints(const SweepSetup& setup);

// Plans the channel's pass from its setup. kScpiNoError, or what keeps it
// from running, with `detail` for the error's text:
//  - kScpiSettingsConflict: the mode is FIXed, the list is empty, a
//    logarithmic sweep has an end at 0 Hz, a dwell is shorter than one frame
//    on the line (the text names the shortest), the line has no speed;
//  - kScpiDataOutOfRange: a point outside the generator's range (the first);
//  - kScpiListsNotSameLength: neither one dwell nor one per point;
//  - kScpiTooMuchData: a list past kMostListPoints.
ScpiError planPass(const Generator& generator, int channel, PassPlan* plan, std::string* detail);

// "41 points from 10 to 100000 Hz" (a sweep) or "5 points, 100 to 900 Hz"
// (a list, lowest to highest), for the server's lines.
std::string passSpanText(const PassPlan& plan);
