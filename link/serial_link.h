#pragma once
// The one-way line to the generator.
#include <cstdint>

#include <string>

// Opens and configures the port named by PortName at BaudRate and stores it in
// SerialLink. False when the port cannot be opened or configured; no port is
// held then.
bool openSerialLink();

// The same on a device path given whole (the command-line sender's --port),
// so that a name longer than PortName's four characters can be reached.
bool openSerialLinkAt(const std::string& devicePath);

// The port's name: the characters of PortName up to its first NUL, at most four.
std::string serialPortName();

// Computes the channel's tuning word, stores it in TuningWord1 or TuningWord2,
// writes the command frame byte by byte and waits, for a bounded time, until
// the driver's output queue is empty.
void sendFrequency(int channel, int32_t Freq);

// Releases the port, if one is open.
void closeSerialLink();

// How long sendFrequency waits for the output queue to drain at a line speed:
// never less than the frame takes on a healthy line, plus a margin.
uint32_t drainDeadlineMillis(int32_t BaudRate);
