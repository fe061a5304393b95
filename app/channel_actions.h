#pragma once
// Reactions to the controls of the two channel panels.
#include <cstdint>

// Picks the reaction for a control event by the control's number.
void dispatchControlEvent(int32_t control);

// Enter in a channel's frequency field does what a click on that channel's
// set button does; Enter anywhere else does nothing.
void dispatchFieldEnter(int32_t field);

// Start-up: puts down the waveform toggle that the channel's Form names
// (toggle 1 for a value outside 1 to 4) and the other three up.
void selectWaveform(int channel);
