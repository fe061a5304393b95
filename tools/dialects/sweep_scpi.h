#pragma once
// SCPI-99's sweep and list settings of the generator, per channel:
// [:SOURce#]:FREQuency:MODE, :STARt, :STOP, :CENTer, :SPAN, the SWEep
// subsystem (POINts, SPACing, TIME, DWELl, DIRection) and the LIST
// subsystem (FREQuency, DWELl and their POINts?). They take effect at the
// next INITiate (trigger_scpi.h).
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kSweepScpi;
