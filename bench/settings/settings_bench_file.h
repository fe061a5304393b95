#pragma once
// Large settings files for measuring a load, and a plain read of a file from
// disk as the program's start-up does it.
#include <cstddef>
#include <string>


// A settings file of about `bytes` bytes: a long run of other entries and
// comments (CR LF line ends, a few empty lines), then the nine keys with
// their defaults. With `shortLines` the run is made of lines of about ten
// bytes, the case that costs the most memory per byte of file.
std::string makeBenchSettingsFile(std::size_t bytes, bool shortLines);

// The whole file in one buffer, read with plain C++ I/O; false on failure.
bool readWholeFile(const std::string& path, std::string* content);
bool writeWholeFile(const std::string& path, const std::string& content);
