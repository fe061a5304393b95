#pragma once
// wavedesk-send response: the sweep's frequencies planned and checked
// before anything is opened, then the run with the generator's port open.
#include <string>
#include <vector>

#include "tools/scope/scope_family.h"
#include "tools/send/response_options.h"

struct ResponsePlan {
  std::vector<double> frequencies;    // every point, in range for the settings
  std::vector<ScopeFamily> families;  // the --family-file's first, then the built-in ones
};

// Reads the family file, plans the points and checks each against the
// settings' range. False with the message of bad input.
bool planResponse(const ResponseOptions& options, ResponsePlan* plan, std::string* error);

// The sweep, with the generator's port open in appState.SerialLink: the
// scope reached and identified, every point measured, the scope put back,
// the files written. Gives the exit code; every failure is said on stderr.
int runResponse(const ResponseOptions& options, const ResponsePlan& plan, bool json);
