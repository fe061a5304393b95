#pragma once
// SCPI-99's trigger system for the generator's sweeps and lists:
// :TRIGger#[:SEQuence]:SOURce IMMediate|BUS, :TRIGger#[:SEQuence][:IMMediate],
// :INITiate#[:IMMediate], :INITiate#:CONTinuous, :ABORt and *TRG, over the
// runs of sweep_runs.h.
#include "tools/scpi/scpi_tree.h"

extern const ScpiTable kTriggerScpi;
