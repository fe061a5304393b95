#pragma once
// The one-way line to the generator.
#include <cstdint>

// Opens and configures the port named by PortName at BaudRate and stores it in
// SerialLink. When the port cannot be opened it shows the error box and ends
// the program; it does not return then.
void openSerialLink();

// Computes the channel's tuning word, stores it in TuningWord1 or TuningWord2,
// writes the command frame byte by byte and waits, for a bounded time, until
// the driver's output queue is empty.
void sendFrequency(int channel, int32_t Freq);

// Releases the port, if one is open.
void closeSerialLink();

// How long sendFrequency waits for the output queue to drain at a line speed.
uint64_t drainDeadlineMillis(int32_t BaudRate);
