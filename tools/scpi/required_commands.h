#pragma once
// The commands every SCPI instrument has: IEEE 488.2's common commands
// (*IDN?, *RST, *CLS, *OPC, *WAI, *ESR?, *ESE, *SRE, *STB?, *TST?) and
// SCPI's SYSTem:ERRor, SYSTem:VERSion, SYSTem:HELP:HEADers? and the
// operation status register (STATus:OPERation, STATus:PRESet), over the
// client's status model and the engine's device.
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kRequiredCommands;
