#pragma once
// Files written whole or not at all: the text goes to a file beside the
// target first (the target's name and ".part"), put on the disk, which then
// takes the target's name in one step; and files read whole.
#include <cstddef>
#include <string>

// False with the reason; the target is then as it was, and no .part file is left.
bool writeWholeFile(const std::string& path, const std::string& content, std::string* reason);

enum class FileRead { Read, Missing, Failed };

// The file's bytes in `content`; Missing when there is no file of that name,
// Failed with the reason for anything else that keeps it from being read
// whole (a folder in its place, an error while reading, more than `most`
// bytes).
FileRead readWholeFile(const std::string& path, std::size_t most, std::string* content, std::string* reason);
