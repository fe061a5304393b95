#pragma once
// The generator as the required commands see it.
#include "tools/dialects/generator.h"
#include "tools/scpi/scpi_call.h"

// *RST (every run stopped, then resetGenerator), *TST? (the port
// answers), *IDN?, operations complete as the server's awaitFrames says (as
// soon as they return when it gives none), the operation status condition
// of the runs; and before each message of a client, the errors it is owed
// and the operation events since it last looked.
ScpiDevice generatorDevice(Generator* generator);
