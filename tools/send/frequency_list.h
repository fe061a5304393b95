#pragma once
// The frequencies of `list`: one per line, read to the end before any is
// sent.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads every line of `in` (named `name` in messages) with readFrequencyHz;
// blank lines are skipped and a line may end in CR LF. The text is UTF-8
// with or without a byte-order mark, or UTF-16 (little or big endian) after
// its mark, as Notepad and Excel save it; without a mark, bytes as they stand.
// False with a message naming the line ("line 3 of list.txt: '1,5' ...") at
// the first line that is not a frequency, when reading fails, and when no
// frequency is found; the line is shown with its invisible characters as
// <U+XXXX>.
// `lineNumbers` gets the line (from 1) of each frequency, for later messages.
bool readFrequencyList(std::FILE* in, const std::string& name, std::vector<double>* frequencies,
                       std::vector<uint64_t>* lineNumbers, std::string* error);
