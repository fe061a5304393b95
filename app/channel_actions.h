#pragma once
// Reactions to the controls of the two channel panels.
#include <cstdint>

// Picks the reaction for a control event by the control's number.
void dispatchControlEvent(int32_t control);

// Records the channel's Freq and waveform in the settings store, shows Freq in
// the channel's field and, while the channel is switched on, sends it.
void applyChannel(int channel);

// Start-up: puts down the waveform toggle that the channel's Form names
// (toggle 1 for a value outside 1 to 4) and the other three up.
void selectWaveform(int channel);
