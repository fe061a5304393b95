#pragma once
// The generator's commands in standard SCPI: SOURce:FREQuency,
// OUTPut:STATe and SOURce:FUNCtion:SHAPe on channel 1 or 2, and the
// standard headers of a function generator that this one lacks, refused as
// missing hardware. The engine's device context is the Generator.
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kStandardScpi;
