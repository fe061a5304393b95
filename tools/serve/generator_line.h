#pragma once
// The server's line to the generator: the open port of AppState's
// SerialLink, the settings it was read with, and the frames written on it
// one at a time with the panel's own write-and-drain.
#include "tools/dialects/generator.h"

// The generator as the settings describe it, in its *RST state, its hands
// on the line.
ScpiInstrument generatorOnLine();
